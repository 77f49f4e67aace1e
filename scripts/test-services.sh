#!/usr/bin/env bash
# Starts and stops the database servers the tests use, on loopback only, with data in a
# temporary folder. `start DIR` writes DIR/env (lines NAME=VALUE for the tests); `stop DIR` ends
# the servers and removes DIR.
#   MORVANELL_PG  libpq connection string of a PostgreSQL 15 cluster (superuser "postgres",
#                 database "postgres"); tests create their own databases in it.
set -euo pipefail
cmd=${1:?usage: test-services.sh start|stop DIR}
dir=${2:?usage: test-services.sh start|stop DIR}

as_postgres() {
  if [ "$(id -un)" = postgres ]; then "$@"
  elif [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"
  else sudo -u postgres "$@"; fi
}

free_port() {
  local p
  for p in $(seq "$1" $(( $1 + 200 ))); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return; fi
  done
  echo "no free port from $1" >&2; return 1
}

case "$cmd" in
start)
  mkdir -p "$dir"
  chmod 755 "$dir"
  : > "$dir/env"
  pgbin=$(pg_config --bindir 2>/dev/null || true)
  [ -x "$pgbin/initdb" ] || pgbin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  pgdata="$dir/pg"
  mkdir -p "$pgdata"
  chown postgres: "$pgdata" 2>/dev/null || true
  as_postgres "$pgbin/initdb" -D "$pgdata" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$dir/pg-initdb.log" 2>&1
  port=$(free_port 55432)
  as_postgres "$pgbin/pg_ctl" -D "$pgdata" -l "$pgdata/server.log" -w -t 60 \
    -o "-h 127.0.0.1 -p $port -k $pgdata -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
  echo "$pgbin" > "$dir/pg-bin"
  echo "MORVANELL_PG='host=127.0.0.1 port=$port user=postgres dbname=postgres'" >> "$dir/env"
  echo "PostgreSQL test cluster on 127.0.0.1:$port"
  ;;
stop)
  if [ -f "$dir/pg-bin" ]; then
    as_postgres "$(cat "$dir/pg-bin")/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*) echo "usage: test-services.sh start|stop DIR" >&2; exit 2 ;;
esac
