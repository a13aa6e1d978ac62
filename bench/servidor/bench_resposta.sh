#!/usr/bin/env bash
# A pool-search answer under load: the reference server on the demo store
# beside nginx serving the same answer bytes as a static file, on loopback
# addresses of their own, under the same wrk runs taken in turn. Prints the
# answers a second of each (wrk -t4 -c200) and one connection's median
# latency (wrk -t1 -c1), then the ratios, as min / median over the rounds.
#
#   bench/servidor/bench_resposta.sh [build dir] [seconds a run] [rounds]
#
# Needs wrk, nginx and curl (scripts/install-deps).
set -euo pipefail

construcao=${1:-build}
segundos=${2:-5}
rodadas=${3:-3}
servidor=$(realpath "$construcao/quinvara-servidor")
enderecoServidor=127.0.0.71 portaServidor=${PORTA_SERVIDOR:-18455}
enderecoNginx=127.0.0.72 portaNginx=${PORTA_NGINX:-18456}
# 14 rows, one seco on each of the first two, 1 or 2 on the third: 124 pools, 14.8 KB.
alvo='/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=1,CRLF1,CRLF1,2,CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF&user=-77&timer=1'

pasta=$(mktemp -d /tmp/bench-resposta.XXXXXX)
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
  echo "bench_resposta: nada escuta em $1:$2" >&2
  exit 1
}

"$servidor" --endereco "$enderecoServidor" --porta "$portaServidor" >"$pasta/servidor.log" 2>&1 &
pids+=($!)
esperarPorta "$enderecoServidor" "$portaServidor"

# The answer's bytes, as the server sends them, become nginx's file.
mkdir -p "$pasta/www"
curl -sf -o "$pasta/www/loteca.php" "http://$enderecoServidor:$portaServidor$alvo"
chmod -R a+rX "$pasta"
cat >"$pasta/nginx.conf" <<EOF
daemon off;
worker_processes 4;
pid $pasta/nginx.pid;
error_log $pasta/nginx-erros.log;
events { worker_connections 1024; }
http {
  access_log off;
  client_body_temp_path $pasta/tmp; proxy_temp_path $pasta/tmp; fastcgi_temp_path $pasta/tmp;
  uwsgi_temp_path $pasta/tmp; scgi_temp_path $pasta/tmp;
  types { }
  default_type "text/plain; charset=utf-8";
  server {
    listen $enderecoNginx:$portaNginx;
    root $pasta/www;
  }
}
EOF
mkdir -p "$pasta/tmp"
nginx -p "$pasta" -c "$pasta/nginx.conf" &
pids+=($!)
esperarPorta "$enderecoNginx" "$portaNginx"
if ! cmp -s <(curl -s "http://$enderecoServidor:$portaServidor$alvo") \
            <(curl -s "http://$enderecoNginx:$portaNginx$alvo"); then
  echo "bench_resposta: o servidor e o nginx não dão os mesmos bytes" >&2
  exit 1
fi
echo "resposta: $(wc -c <"$pasta/www/loteca.php") bytes, $(grep -c $'\r$' "$pasta/www/loteca.php") linhas"

# Answers a second of a run, or its median latency in microseconds.
porSegundo() { wrk -t4 -c200 -d"${segundos}s" "$1" | awk '/^Requests\/sec:/ {print $2}'; }
latencia() {
  wrk -t1 -c1 -d"${segundos}s" --latency "$1" | awk '
    $1 == "50%" { v = $2; u = v; sub(/[a-z]+$/, "", v); sub(/^[0-9.]+/, "", u)
                  print (u == "us" ? v : u == "ms" ? v * 1000 : v * 1e6) }'
}

razoes=() latencias=()
for r in $(seq "$rodadas"); do
  s=$(porSegundo "http://$enderecoServidor:$portaServidor$alvo")
  n=$(porSegundo "http://$enderecoNginx:$portaNginx$alvo")
  ls=$(latencia "http://$enderecoServidor:$portaServidor$alvo")
  ln=$(latencia "http://$enderecoNginx:$portaNginx$alvo")
  printf 'rodada %d: servidor %.0f/s, nginx %.0f/s; mediana com uma conexão %s µs e %s µs\n' "$r" "$s" "$n" "$ls" "$ln"
  razoes+=("$(awk -v a="$s" -v b="$n" 'BEGIN {print a / b}')")
  latencias+=("$(awk -v a="$ls" -v b="$ln" 'BEGIN {print a / b}')")
done

resumo() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f / %.2f", v[1], m}'; }
echo "respostas por segundo, servidor / nginx (mín / mediana): $(resumo "${razoes[@]}")  (meta ≥ 0.7)"
echo "latência mediana com uma conexão, servidor / nginx (mín / mediana): $(resumo "${latencias[@]}")  (meta ≤ 1.5)"
