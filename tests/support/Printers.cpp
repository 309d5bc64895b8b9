#include "support/Printers.hpp"
