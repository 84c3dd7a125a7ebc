# Sourced by the window tests, inside the X server.
# find_window TRIES: prints the id of the game's visible window, looking every 0.1 s at most
# TRIES times; prints nothing when none came up.
find_window() {
  local i wid=""
  for i in $(seq 1 "$1"); do
    wid=$(xdotool search --onlyvisible --name Spindrel 2>/dev/null | head -n 1)
    [ -n "$wid" ] && break
    sleep 0.1
  done
  echo "$wid"
}
