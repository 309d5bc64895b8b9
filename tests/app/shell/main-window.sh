# Sourced by the display tests: whether the program's main window is mapped.
# Found by its class, then by id: a search by name may find Qt's unmapped 1x1
# leader window, which carries the same title, before the main window.
tessary_main_window_viewable() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | awk '/"Tessary": \("tessary"/ {print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && return 0
  done
  return 1
}
