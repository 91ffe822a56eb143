#!/usr/bin/env bash
# The room through a crash of the server: 200 examinee processes answering through the program's
# path and handing in, an administrator ranking beside them, the server killed mid-run and started
# again; then every answer and hand-in the program acknowledged must be on the server.
# Run (after building bench_remote_exam):  bash bench/crash_room.sh
# It starts its own throwaway server with its pooler (scripts/pg start --pooler), runs the room
# directly and then through PgBouncer, stops the server, and exits non-zero when anything
# acknowledged is missing. The examinees' files are left in build/crash-room/.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin="$here/build/bench/bench_remote_exam"
[ -x "$bin" ] || { echo "crash_room: build bench_remote_exam first" >&2; exit 2; }
bash "$here/scripts/pg" start --pooler || exit 2
trap 'bash "$here/scripts/pg" stop' EXIT
export ZORVIK_PG_CONNINFO ZORVIK_PG_ADMIN ZORVIK_PG_POOLER
ZORVIK_PG_CONNINFO=$(bash "$here/scripts/pg" env)
ZORVIK_PG_ADMIN=$(bash "$here/scripts/pg" env admin)
ZORVIK_PG_POOLER=$(bash "$here/scripts/pg" env pooler)
rm -rf "$here/build/crash-room"
status=0
for way in direct pooler; do
  "$bin" --crash-room "$way" "$here/scripts/pg" "$here/build/crash-room/$way" || status=1
done
uptime
exit $status
