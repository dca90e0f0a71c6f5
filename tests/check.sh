# The checks of the test scripts, sourced by them: each prints "ok" or
# "FAIL" with what it expected, and `failures` counts the failed ones.
failures=0
check() {  # check WHAT EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then
    echo "ok   $1"
  else
    echo "FAIL $1: expected [$2], got [$3]"
    failures=$((failures + 1))
  fi
}

# Runs COMMAND every tenth of a second until it succeeds, or fails once
# SECONDS (whole) have gone by: a deadline, not a count of tries, since each
# try can itself take long on a busy machine.
wait_until() {  # wait_until SECONDS COMMAND [ARGS...]
  local now deadline
  now=${EPOCHREALTIME//[!0-9]/}
  deadline=$((now + $1 * 1000000))
  shift
  until "$@"; do
    now=${EPOCHREALTIME//[!0-9]/}
    ((now < deadline)) || return 1
    sleep 0.1
  done
}

# The id of the first shown window whose title matches REGEX; fails when
# there is none.
window_named() {  # window_named REGEX
  local id
  id=$(xdotool search --onlyvisible --name "$1" 2> /dev/null | head -n 1) || true
  [[ -n "$id" ]] && echo "$id"
}

# Waits for a shown window whose title matches REGEX and prints its id;
# fails when none came within SECONDS.
wait_for_window() {  # wait_for_window REGEX SECONDS
  wait_until "$2" window_named "$1"
}

# A home of its own in DIR for a program a script starts, so that its
# settings, instance lock and runtime folder stay out of the user's. Sets
# home_env for `env`, which keeps $! the program's own id:
#   private_home DIR; env "${home_env[@]}" PROGRAM ... &
private_home() {  # private_home DIR
  mkdir -p "$1"
  mkdir -m 700 "$1/run"
  # shellcheck disable=SC2034  # read by the scripts that source this one
  home_env=(HOME="$1" XDG_CONFIG_HOME="$1/.config" XDG_RUNTIME_DIR="$1/run")
}
