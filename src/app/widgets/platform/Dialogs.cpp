#include "widgets/platform/Dialogs.hpp"
