#!/usr/bin/env bash
# A private PostgreSQL cluster for the server tests, reached through unixODBC.
#
#   eval "$(bash tools/pgserver.sh start)"   starts it and prints the exports below
#   bash tools/pgserver.sh stop              stops it and removes its folder
#
# The cluster lives in a temporary folder and listens on a free loopback port only.
# The tests read ZV_TEST_ODBC_DSN (a data source of the private odbc.ini) and
# ZV_TEST_ODBC_DRIVER, _SERVER ("host,port"), _DATABASE, _UID and _PWD.
set -euo pipefail

pg_bin() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$bin" ] || { echo "pgserver: PostgreSQL is not installed" >&2; exit 1; }
    echo "$bin"
}

# Runs a command as the cluster's owner: PostgreSQL refuses to run as root.
as_owner() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
    local port
    for port in $(seq 54320 54420); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    echo "pgserver: no free port" >&2
    exit 1
}

odbc_driver_file() {
    local f
    for f in /usr/lib/*/odbc/psqlodbcw.so /usr/lib/odbc/psqlodbcw.so; do
        [ -f "$f" ] && { echo "$f"; return; }
    done
    echo "pgserver: the PostgreSQL ODBC driver (odbc-postgresql) is not installed" >&2
    exit 1
}

start() {
    local bin dir port driver user=zvtest db=zvtest pwd
    bin=$(pg_bin)
    driver=$(odbc_driver_file)
    dir=$(mktemp -d /tmp/zvpg.XXXXXX)
    # A start that fails half-way leaves no server and no folder behind.
    trap 'ZV_PG_DIR="$dir" stop' ERR
    chmod 755 "$dir"
    pwd=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    printf '%s\n' "$pwd" >"$dir/pwfile"
    [ "$(id -u)" -eq 0 ] && chown postgres "$dir" "$dir/pwfile"
    chmod 600 "$dir/pwfile"
    as_owner "$bin/initdb" -D "$dir/data" -U "$user" --pwfile="$dir/pwfile" --auth=scram-sha-256 \
        -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
    port=$(free_port)
    as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
        -o "-p $port -k $dir -c listen_addresses=127.0.0.1" start >/dev/null
    PGPASSWORD="$pwd" as_owner "$bin/createdb" -h 127.0.0.1 -p "$port" -U "$user" "$db"

    cat >"$dir/odbcinst.ini" <<EOF
[PostgreSQL Unicode]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$driver
EOF
    cat >"$dir/odbc.ini" <<EOF
[zvtest]
Driver=PostgreSQL Unicode
Servername=127.0.0.1
Port=$port
Database=$db
BoolsAsChar=0
EOF
    cat <<EOF
export ZV_PG_DIR='$dir'
export ODBCSYSINI='$dir'
export ODBCINI='$dir/odbc.ini'
export ZV_TEST_ODBC_DSN='zvtest'
export ZV_TEST_ODBC_DRIVER='PostgreSQL Unicode'
export ZV_TEST_ODBC_SERVER='127.0.0.1,$port'
export ZV_TEST_ODBC_DATABASE='$db'
export ZV_TEST_ODBC_UID='$user'
export ZV_TEST_ODBC_PWD='$pwd'
EOF
}

stop() {
    local dir=${ZV_PG_DIR:-}
    [ -n "$dir" ] && [ -d "$dir" ] || return 0
    as_owner "$(pg_bin)/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
}

case "${1:-}" in
start) start ;;
stop) stop ;;
*) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac
