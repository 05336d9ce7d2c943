# Sourced by the tests that start a real window: starts a virtual X server of its own (one the
# server picks, so tests side by side never share one), adds its process to the caller's `pids`
# (which the caller's exit trap kills) and exports DISPLAY. Needs `work`, a scratch folder.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n 1 "$work/display")
exec 3>&-
