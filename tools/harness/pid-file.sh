# Sourced by the scripts that run a helper program in the background and end it again
# by the pid it left in a file (the tester simulator, the update server, Xvfb).
#   start_by_pid_file PID_FILE LOG COMMAND...  starts COMMAND in a session of its own,
#                                             output to LOG, and writes its pid to PID_FILE
#   wait_until TENTHS COMMAND...              true once COMMAND succeeds, polled every 0.1 s
#   wait_gone PID [TENTHS]                    true once PID has ended (default 5 s)
#   stop_by_pid_file PID_FILE [TENTHS]        ends the process PID_FILE names, when it still
#                                             runs, waits for it and removes the file

start_by_pid_file() {
  local pid_file=$1 log=$2
  shift 2
  setsid "$@" </dev/null >"$log" 2>&1 &
  echo $! >"$pid_file"
}

wait_until() {
  local tenths=$1 _
  shift
  for _ in $(seq 1 "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

pid_gone() { ! kill -0 "$1" 2>/dev/null; }

wait_gone() { wait_until "${2:-50}" pid_gone "$1"; }

stop_by_pid_file() {
  local pid
  pid=$(cat "$1" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid"
    wait_gone "$pid" "${2:-50}" || true
  fi
  rm -f "$1"
}
