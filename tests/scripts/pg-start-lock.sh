#!/usr/bin/env bash
# scripts/pg-start takes its turn under one lock for the machine: while this script holds it,
# a run with a TMPDIR of its own must wait instead of starting on the cluster alongside.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
lock=/tmp/crm-pg-start.lock
[ -e "$lock" ] || (umask 000 && : >"$lock")
exec 9<"$lock"
flock 9
other=$(mktemp -d)
trap 'rm -rf "$other"' EXIT
set +e
# Still running when timeout stops it (status 124): it was waiting for the lock.
TMPDIR="$other" timeout 3 "$root/scripts/pg-start" 9<&- >"$other/out" 2>&1
status=$?
set -e
if [ "$status" -ne 124 ]; then
  echo "scripts/pg-start with TMPDIR=$other did not wait for $lock (exit status $status):"
  cat "$other/out"
  exit 1
fi
echo "scripts/pg-start waited for $lock"
