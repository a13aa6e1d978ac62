#!/usr/bin/env bash
# What an idle kept connection costs: the reference server on its demo set
# beside nginx serving the contest answer's bytes as a file, each with the
# same number of threads and workers, each given N connections that asked
# for the contest once and sit idle; the resident memory they add, per
# connection, in turns, each round on processes started for it (a process
# that has served connections before keeps their memory for the next).
#
#   bench/servidor/bench_ociosas.sh [build dir] [connections] [rounds]
#
# SERVIDOR=path measures another build of the server (an older one, say).
# Needs nginx and curl (scripts/install-deps). N stays under the server's
# 90 % mark (3,686 of 4,096), where idle connections start to be let go.
set -euo pipefail

construcao=${1:-build}
conexoes=${2:-3000}
rodadas=${3:-3}
servidor=$(realpath "${SERVIDOR:-$construcao/quinvara-servidor}")
medir=$(realpath "$construcao/bench/servidor/bench_ociosas")
enderecoServidor=127.0.0.73 portaServidor=${PORTA_SERVIDOR:-18473}
enderecoNginx=127.0.0.74 portaNginx=${PORTA_NGINX:-18474}
fios=$(nproc)
alvo='/menupc&versao=%202.3&phone=C&timer=1'

pasta=$(mktemp -d /tmp/bench-ociosas.XXXXXX)
pids=()
limpar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$pasta"
}
trap limpar EXIT

esperarPorta() {
  for _ in $(seq 100); do
    curl -s -o /dev/null "http://$1:$2/" && return 0
    sleep 0.1
  done
  echo "bench_ociosas: nada escuta em $1:$2" >&2
  exit 1
}

iniciarServidor() {
  "$servidor" --endereco "$enderecoServidor" --porta "$portaServidor" >/dev/null 2>&1 &
  pidServidor=$!
  pids+=("$pidServidor")
  esperarPorta "$enderecoServidor" "$portaServidor"
}
pararServidor() { kill "$pidServidor"; wait "$pidServidor" 2>/dev/null || true; }

iniciarServidor
mkdir -p "$pasta/www" "$pasta/tmp"
curl -sf -o "$pasta/www/concurso.txt" "http://$enderecoServidor:$portaServidor$alvo"
pararServidor
chmod -R a+rX "$pasta"
cat >"$pasta/nginx.conf" <<EOF
daemon off;
worker_processes $fios;
worker_rlimit_nofile $((conexoes + 1024));
pid $pasta/nginx.pid;
error_log $pasta/nginx-erros.log;
events { worker_connections $((conexoes + 512)); }
http {
  access_log off;
  client_body_temp_path $pasta/tmp; proxy_temp_path $pasta/tmp; fastcgi_temp_path $pasta/tmp;
  uwsgi_temp_path $pasta/tmp; scgi_temp_path $pasta/tmp;
  types { }
  default_type "text/plain; charset=utf-8";
  keepalive_timeout 600s;
  keepalive_requests 100000;
  server {
    listen $enderecoNginx:$portaNginx;
    root $pasta/www;
    location / { try_files /concurso.txt =404; }
  }
}
EOF
iniciarNginx() {
  nginx -p "$pasta" -c "$pasta/nginx.conf" &
  pidNginx=$!
  pids+=("$pidNginx")
  esperarPorta "$enderecoNginx" "$portaNginx"
  trabalhadores=$(ps --ppid "$pidNginx" -o pid= | tr '\n' ' ')
}
pararNginx() { kill "$pidNginx"; wait "$pidNginx" 2>/dev/null || true; }

echo "servidor: $fios fios; nginx: $fios workers; $conexoes conexões ociosas por rodada; carga $(cut -d' ' -f1-3 /proc/loadavg)"
porConexao() { sed -n 's/.*: \([0-9.]*\) KB cada$/\1/p'; }
razoes=() doServidor=() doNginx=()
for r in $(seq "$rodadas"); do
  iniciarServidor
  s=$("$medir" "$enderecoServidor" "$portaServidor" "$conexoes" "$pidServidor" | porConexao)
  pararServidor
  iniciarNginx
  # shellcheck disable=SC2086
  n=$("$medir" "$enderecoNginx" "$portaNginx" "$conexoes" $trabalhadores | porConexao)
  pararNginx
  printf 'rodada %d: servidor %s KB, nginx %s KB por conexão ociosa\n' "$r" "$s" "$n"
  doServidor+=("$s") doNginx+=("$n")
  razoes+=("$(awk -v a="$s" -v b="$n" 'BEGIN {print (b > 0 ? a / b : 0)}')")
done

resumo() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f / %.2f", v[1], m}'; }
echo "KB por conexão ociosa, servidor (mín / mediana): $(resumo "${doServidor[@]}"); nginx: $(resumo "${doNginx[@]}")"
echo "servidor / nginx (mín / mediana): $(resumo "${razoes[@]}")"
