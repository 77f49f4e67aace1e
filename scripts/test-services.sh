#!/usr/bin/env bash
# Starts and stops the database servers the tests use, on loopback only, with data in a
# temporary folder. `start DIR` writes DIR/env (lines NAME=VALUE for the tests); `stop DIR` ends
# the servers and removes DIR.
#   MORVANELL_PG  libpq connection string of a PostgreSQL 15 cluster (superuser "postgres",
#                 database "postgres"); tests create their own databases in it.
#   MORVANELL_LDAP_URI, _BASE, _DOMAIN, _ADMIN_DN, _ADMIN_PASSWORD, _CA
#                 an OpenLDAP directory (slapd) holding the test domain of
#                 scripts/test-directory/directory.ldif, its base, the domain's short name, the
#                 directory's administrator, and the certificate that signs its StartTLS key.
set -euo pipefail
cmd=${1:?usage: test-services.sh start|stop DIR}
dir=${2:?usage: test-services.sh start|stop DIR}
here=$(cd "$(dirname "$0")" && pwd)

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

  # The directory: slapd with the test domain, StartTLS with a certificate made for this run.
  ldapdir="$dir/ldap"
  mkdir -p "$ldapdir/data"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=127.0.0.1" \
    -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$ldapdir/key.pem" -out "$ldapdir/cert.pem" >"$ldapdir/openssl.log" 2>&1
  ldap_password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
  cat >"$ldapdir/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include $here/test-directory/directory.schema
modulepath /usr/lib/ldap
moduleload back_mdb
pidfile $ldapdir/slapd.pid
TLSCertificateFile $ldapdir/cert.pem
TLSCertificateKeyFile $ldapdir/key.pem
database mdb
suffix "dc=club,dc=test"
rootdn "cn=admin,dc=club,dc=test"
rootpw $ldap_password
directory $ldapdir/data
CONF
  slapadd -f "$ldapdir/slapd.conf" -l "$here/test-directory/directory.ldif" >"$ldapdir/slapadd.log" 2>&1
  ldap_port=$(free_port 53890)
  slapd -f "$ldapdir/slapd.conf" -h "ldap://127.0.0.1:$ldap_port/"
  for _ in $(seq 100); do
    ldapsearch -x -H "ldap://127.0.0.1:$ldap_port" -b "dc=club,dc=test" -s base >/dev/null 2>&1 && break
    sleep 0.1
  done
  {
    echo "MORVANELL_LDAP_URI='ldap://127.0.0.1:$ldap_port'"
    echo "MORVANELL_LDAP_BASE='dc=club,dc=test'"
    echo "MORVANELL_LDAP_DOMAIN='CLUB'"
    echo "MORVANELL_LDAP_ADMIN_DN='cn=admin,dc=club,dc=test'"
    echo "MORVANELL_LDAP_ADMIN_PASSWORD='$ldap_password'"
    echo "MORVANELL_LDAP_CA='$ldapdir/cert.pem'"
  } >> "$dir/env"
  echo "Directory (slapd) on 127.0.0.1:$ldap_port"
  ;;
stop)
  if [ -f "$dir/ldap/slapd.pid" ]; then
    pid=$(cat "$dir/ldap/slapd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -f "$dir/pg-bin" ]; then
    as_postgres "$(cat "$dir/pg-bin")/pg_ctl" -D "$dir/pg" -m immediate stop >/dev/null 2>&1 || true
  fi
  rm -rf "$dir"
  ;;
*) echo "usage: test-services.sh start|stop DIR" >&2; exit 2 ;;
esac
