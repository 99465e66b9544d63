#!/usr/bin/env bash
# Serves one folder with KV_Filehost.exe (port 8124) and with nginx-light (port 18124) on
# loopback and loads both with wrk in the same run: a 4 KB file (requests per second), a
# 256 MB file (bytes per second) and a 64 KB range of the large file (requests per second).
# Prints each figure and the ratio KV_Filehost / nginx. A measurement, not a test.
# The machine is shared, so each load alternates between the two servers for a few rounds
# and keeps each server's best round. wrk gets four threads: with two, on a quiet machine the
# client rather than the servers sets the pace and every ratio drifts towards 1. Installs nginx-light and wrk (scripts/setup) when they
# are missing and builds the release program (build/bench); about two minutes unattended.
#   bench/filehost/run.sh [seconds per round, default 4] [rounds, default 3]
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-4}
rounds=${2:-3}
nginx_port=18124
scripts/setup
command -v ccache >/dev/null && export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
cmake --preset bench >/dev/null
cmake --build --preset bench -j4 --target KV_Filehost >/dev/null
filehost=$PWD/build/bench/filehost/KV_Filehost.exe

work=$(mktemp -d)
chmod 755 "$work"  # nginx workers may run as another user
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

for port in 8124 $nginx_port; do
  if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
    echo "port $port is already taken" >&2
    exit 1
  fi
done
mkdir -p "$work/web" "$work/nginx"
head -c 4096 /dev/urandom >"$work/web/small.bin"
head -c $((256 * 1024 * 1024)) /dev/urandom >"$work/web/big.bin"
cat "$work/web/big.bin" >/dev/null  # both servers read from the page cache

# As close to the file server as nginx allows: four workers, keep-alive, no logging.
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 4;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
$( [ "$(id -u)" -eq 0 ] && echo "user root;" )
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  tcp_nodelay on;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/web;
  }
}
CONF
/usr/sbin/nginx -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" &
pids+=($!)
(cd "$work" && exec "$filehost" 2>"$work/filehost.log") &
pids+=($!)

for port in 8124 $nginx_port; do
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/small.bin" && break
    sleep 0.1
  done
done
for pid in "${pids[@]}"; do
  # A server that could not listen has ended; its port may belong to someone else.
  kill -0 "$pid" 2>/dev/null || { echo "a server did not start: see above" >&2; exit 1; }
done

cat >"$work/report.lua" <<'LUA'
done = function(summary, latency, requests)
  io.write(string.format("RESULT %d %d %d %d\n", summary.requests, summary.bytes, summary.duration,
    summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.status
      + summary.errors.timeout))
end
LUA

# load <port> <path> <connections> [header]: prints "requests/s bytes/s errors"
load() {
  local header=()
  [ $# -ge 4 ] && header=(-H "$4")
  wrk -t4 -c"$3" -d"${seconds}s" --timeout 10s -s "$work/report.lua" "${header[@]}" \
      "http://127.0.0.1:$1$2" | awk '/^RESULT/ { printf "%.0f %.0f %d\n", $2 / ($4 / 1e6), $3 / ($4 / 1e6), $5 }'
}

best() {  # best <port> <figure: 1 req/s, 2 bytes/s> <load arguments...>: the best of the rounds
  local port=$1 figure=$2
  shift 2
  load "$port" "$@" | awk -v f="$figure" '{ print $f, $3 }'
}

compare() {  # compare <title> <figure: req|bytes> <path> <connections> [header]
  local title=$1 figure=1 unit=req/s scale=1
  [ "$2" = bytes ] && figure=2 unit=MB/s scale=1000000
  shift 2
  local own=0 nginx=0 errors=0 value error
  for _ in $(seq "$rounds"); do
    read -r value error < <(best 8124 "$figure" "$@")
    own=$(awk -v a="$own" -v b="$value" 'BEGIN { print (b > a ? b : a) }')
    errors=$((errors + error))
    read -r value error < <(best $nginx_port "$figure" "$@")
    nginx=$(awk -v a="$nginx" -v b="$value" 'BEGIN { print (b > a ? b : a) }')
    errors=$((errors + error))
  done
  awk -v t="$title" -v a="$own" -v b="$nginx" -v s="$scale" -v u="$unit" -v e="$errors" \
    'BEGIN { printf "%-28s KV_Filehost %9.0f %s   nginx %9.0f %s   ratio %.2f   (wrk errors %d)\n", t, a / s, u, b / s, u, a / b, e }'
}

echo "$(date -u '+%F %H:%M UTC'), commit $(git rev-parse --short HEAD), $(nproc) cores, load before:$(uptime | sed 's/.*load average://')"
echo "wrk 4 threads; best of $rounds rounds of ${seconds}s; KV_Filehost 4 threads, nginx 4 workers"
compare "4 KB file, 32 connections" req /small.bin 32
compare "256 MB file, 4 connections" bytes /big.bin 4
compare "64 KB range, 32 connections" req /big.bin 32 "Range: bytes=1048576-1114111"
echo "load after:$(uptime | sed 's/.*load average://')"
