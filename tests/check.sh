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
