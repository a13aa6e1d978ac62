#!/usr/bin/env bash
# The server's answers beside nginx, side by side and on equal terms, in a
# private network namespace:
#
#   servidor      the reference server on the demo store
#   nginx         nginx serving the same answers' bytes as files
#   proxy         deploy/nginx/quinvara-servidor.conf in front of the server
#   proxy-nginx   the same file in front of the static nginx (proxy / proxy-nginx:
#                 the hop with the same proxy; proxy / servidor: what the hop costs)
#
# All four pinned to the same cores (NUCLEOS), each nginx with as many
# workers as the server has threads; wrk on other cores (NUCLEOS_WRK), its
# connections spread over ORIGENS source addresses (127.0.1.x) as many
# players' would be. Four answers: the contest, a 14.8 KB search, the
# 118 KB search (1,000 lines), and a mix of 1,000 distinct searches from
# realistic marks (bench/servidor/pesquisas_realistas), wrk rotating its
# targets (rodizio.lua) over the same targets on every side. Each at -c1
# (median latency), -c200 and -c2000 (answers a second). Every round runs
# each pair in turn, the order swapped every other round; the ratios are
# min / median over the rounds, with the load of the machine beside them.
#
#   bench/servidor/bench_resposta.sh [build dir] [seconds a run] [rounds]
#
# SERVIDOR names another server binary to measure (an earlier build, say),
# with the build dir's tools; CONF_NGINX another file for the proxy.
#
# As root it runs in a network namespace of its own, on port 455; as a
# plain user on the machine's loopback, on port PORTA (18455): nginx's
# workers cannot take another user in a user namespace.
#
# Needs wrk, nginx, curl and unshare (scripts/install-deps testes).
set -euo pipefail
# Debian puts nginx in /usr/sbin, which a plain user's PATH does not hold.
NGINX=$(PATH="$PATH:/usr/sbin:/sbin" command -v nginx) || {
  echo "no nginx in PATH, /usr/sbin or /sbin (scripts/install-deps testes installs it)" >&2
  exit 1
}

raiz=$(cd "$(dirname "$0")/../.." && pwd)
if [ -z "${BENCH_RESPOSTA_NA_REDE:-}" ] && [ "$(id -u)" -eq 0 ] && unshare --net true 2>/dev/null; then
  exec unshare --net env BENCH_RESPOSTA_NA_REDE=1 bash "$0" "$@"
fi
if [ -n "${BENCH_RESPOSTA_NA_REDE:-}" ]; then
  ip link set lo up
  porta=455
else
  porta=${PORTA:-18455}
fi

construcao=$(realpath "${1:-build}")
segundos=${2:-3}
rodadas=${3:-3}
nucleos=${NUCLEOS:-0-4}
nucleosWrk=${NUCLEOS_WRK:-5-12}
origens=${ORIGENS:-30}
fiosWrk=${FIOS_WRK:-8}
servidor=$(realpath "${SERVIDOR:-$construcao/quinvara-servidor}")
gerador=$construcao/bench/servidor/pesquisas_realistas
preload=$construcao/bench/servidor/origens.so
conf=$(realpath "${CONF_NGINX:-$raiz/deploy/nginx/quinvara-servidor.conf}")
ulimit -n "$(ulimit -Hn)"

pasta=$(mktemp -d /tmp/bench-resposta.XXXXXX)
pids=()
limpar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$pasta"
}
trap limpar EXIT
falhar() { echo "bench_resposta: $*" >&2; exit 1; }

esperarPorta() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/$1/$porta") 2>/dev/null && return 0
    sleep 0.05
  done
  falhar "nada escuta em $1:$porta"
}

# The server as the proxy's first upstream, 127.0.0.2.
taskset -c "$nucleos" "$servidor" --endereco 127.0.0.2 --porta "$porta" >"$pasta/servidor.log" 2>&1 &
pids+=($!)
pidServidor=$!
esperarPorta 127.0.0.2
curl -sf -o /dev/null "http://127.0.0.2:$porta/menupc" || falhar "o servidor não responde"
# Its threads that serve, one epoll set each: all made once it has answered.
fios=$(find "/proc/$pidServidor/fd" -lname 'anon_inode:\[eventpoll\]' | wc -l)
[ "$fios" -gt 0 ] || falhar "os fios do servidor não foram contados"

base='/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C'
declare -A alvos=(
  [concurso]='/menupc&versao=%202.3&phone=C&timer=45296,5'
  # One seco on each of the first two rows, 1 or 2 on the third: 124 pools.
  [busca14k]="$base&tp=0&ap=0&mat=1,CRLF1,CRLF1,2,CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF&user=-77&timer=45296,5"
  # No mark: every pool fits, 1,000 are listed.
  [busca118k]="$base&tp=0&ap=0&mat=CRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF&user=-77&timer=45296,5"
)
respostas=(concurso busca14k busca118k mistura)
curl -sf "http://127.0.0.2:$porta${alvos[concurso]}" | "$gerador" 1000 >"$pasta/mistura.txt" ||
  falhar "as pesquisas da mistura não foram geradas"
printf '%s\n' "${alvos[concurso]}" "${alvos[busca14k]}" "${alvos[busca118k]}" | cat - "$pasta/mistura.txt" \
  >"$pasta/todos.txt"

# nginx's files: the contest under its decoded path, each search under its
# tolerances and marks (try_files below), as the server answers them.
mkdir -p "$pasta/www/busca" "$pasta/tmp"
baixar() {  # the answers of every target in $1 from $2, one file each, in folder $3
  mkdir -p "$3"
  awk -v h="$2" -v d="$3" '{ printf "url = \"http://%s%s\"\noutput = \"%s/%d\"\n", h, $0, d, NR }' "$1" >"$3.conf"
  curl -sf -K "$3.conf" || falhar "$2 não respondeu a todos os pedidos"
}
baixar "$pasta/todos.txt" "127.0.0.2:$porta" "$pasta/referencia"
n=0
while IFS= read -r alvo; do
  n=$((n + 1))
  if [[ $alvo == /menupc* ]]; then
    arquivo=$(printf '%s' "${alvo#/}" | sed 's/%20/ /g')
  else
    tp=$(sed 's/.*&tp=\([^&]*\).*/\1/' <<<"$alvo") ap=$(sed 's/.*&ap=\([^&]*\).*/\1/' <<<"$alvo")
    mat=$(sed 's/.*&mat=\([^&]*\).*/\1/' <<<"$alvo")
    arquivo="busca/$tp-$ap-$mat"
  fi
  cp "$pasta/referencia/$n" "$pasta/www/$arquivo"
done <"$pasta/todos.txt"
chmod -R a+rX "$pasta"

nginxPrincipal() {  # the http block's content in $2, into nginx $1's folder
  mkdir -p "$pasta/$1"
  cat >"$pasta/$1/nginx.conf" <<EOF
daemon off;
worker_processes $fios;
worker_rlimit_nofile 65536;
pid $pasta/$1/nginx.pid;
error_log $pasta/$1/erros.log;
events { worker_connections 8192; }
http {
  access_log off;
  client_body_temp_path $pasta/tmp; proxy_temp_path $pasta/tmp; fastcgi_temp_path $pasta/tmp;
  uwsgi_temp_path $pasta/tmp; scgi_temp_path $pasta/tmp;
$2
}
EOF
  taskset -c "$nucleos" "$NGINX" -p "$pasta/$1" -c "$pasta/$1/nginx.conf" &
  pids+=($!)
}

# As Debian's nginx.conf serves files (sendfile, tcp_nopush), and no limit
# on the requests of one kept connection, which would cost it reconnections.
nginxPrincipal estatico "
  types { }
  default_type \"text/plain; charset=utf-8\";
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.5:$porta;
    root $pasta/www;
    location /loteca.php { try_files /busca/\$arg_tp-\$arg_ap-\$arg_mat =404; }
  }"
esperarPorta 127.0.0.5

# The shipped file, its three upstreams all on the one server behind it,
# and without its limits per client, which are there to refuse a load like
# this one.
proxy() {  # name, address it listens on, upstream's address
  sed -e '/^[[:space:]]*limit_/d' -e "s/127\.0\.0\.[234]:455/$3:$porta/" \
      -e "s/listen 127\.0\.0\.1:455/listen $2:$porta/" "$conf" >"$pasta/$1.conf"
  nginxPrincipal "$1" "  keepalive_requests 1000000;
  include $pasta/$1.conf;"
  esperarPorta "$2"
}
proxy proxy 127.0.0.1 127.0.0.2
proxy proxy-nginx 127.0.0.6 127.0.0.5
declare -A enderecos=([servidor]=127.0.0.2 [nginx]=127.0.0.5 [proxy]=127.0.0.1 [proxy-nginx]=127.0.0.6)

for lado in nginx proxy proxy-nginx; do
  baixar "$pasta/todos.txt" "${enderecos[$lado]}:$porta" "$pasta/de-$lado"
  diff -rq "$pasta/referencia" "$pasta/de-$lado" >/dev/null || falhar "$lado não dá os mesmos bytes que o servidor"
done
printf 'respostas: concurso %d bytes, busca14k %d bytes, busca118k %d bytes; mistura de %d pesquisas, ' \
  "$(wc -c <"$pasta/referencia/1")" "$(wc -c <"$pasta/referencia/2")" "$(wc -c <"$pasta/referencia/3")" \
  "$(wc -l <"$pasta/mistura.txt")"
ls -1 "$pasta/referencia" | awk 'NR > 3' | sed "s|^|$pasta/referencia/|" | xargs wc -c | grep -v ' total$' |
  sort -n | awk '{v[NR] = $1} END {printf "mediana %d bytes (%d a %d)\n", v[int((NR + 1) / 2)], v[1], v[NR]}'
echo "núcleos: servidor e nginx em $nucleos; servidor com $fios fios, cada nginx com $fios workers;" \
  "wrk em $nucleosWrk com $fiosWrk fios, de $origens endereços de origem"

# One wrk run: good answers a second (or, at one connection, the median
# latency in µs), then the failed requests and socket errors it saw. $1 side, $2 answer, $3 connections.
medir() {
  local url="http://${enderecos[$1]}:$porta" args=(-d "${segundos}s" --timeout 10s --latency)
  if [ "$2" = mistura ]; then
    args+=(-s "$raiz/bench/servidor/rodizio.lua" "$url/")
  else
    args+=("$url${alvos[$2]}")
  fi
  if [ "$3" -eq 1 ]; then args+=(-t1 -c1); else args+=(-t"$fiosWrk" -c"$3"); fi
  ALVOS="$pasta/mistura.txt" ORIGENS=$origens LD_PRELOAD=$preload taskset -c "$nucleosWrk" wrk "${args[@]}" |
    awk -v umaConexao="$([ "$3" -eq 1 ] && echo 1 || echo 0)" '
      $1 == "50%" { v = $2; u = v; sub(/[a-z]+$/, "", v); sub(/^[0-9.]+/, "", u)
                    lat = (u == "us" ? v : u == "ms" ? v * 1000 : v * 1e6) }
      / requests in / { pedidos = $1; t = $4; sub(/,$/, "", t)
                        segundos = t ~ /ms$/ ? t / 1000 : t ~ /m$/ ? t * 60 : t ~ /h$/ ? t * 3600 : t + 0 }
      /Non-2xx/ { ruins += $NF }
      /Socket errors/ { gsub(/[^0-9 ]/, " "); erros += $1 + $2 + $3 + $4 }
      # Only the answers that came whole and with 200 count.
      END { printf "%s %d\n", umaConexao ? lat : (pedidos - ruins) / segundos, ruins + erros }'
}

pares=("servidor nginx" "proxy proxy-nginx")
conexoes=(1 200 2000)
declare -A valores=()
cargas=()
for r in $(seq "$rodadas"); do
  cargas+=("$(cut -d' ' -f1 /proc/loadavg)")
  for resp in "${respostas[@]}"; do
    for c in "${conexoes[@]}"; do
      for par in "${pares[@]}"; do
        read -r a b <<<"$par"
        [ $((r % 2)) -eq 0 ] && { t=$a; a=$b; b=$t; }
        for lado in "$a" "$b"; do
          read -r v e < <(medir "$lado" "$resp" "$c")
          [ "$e" -eq 0 ] || echo "rodada $r: $lado, $resp, -c$c: $e erros" >&2
          valores[$r,$lado,$resp,$c]=$v
        done
      done
    done
  done
  echo "rodada $r feita (carga $(cut -d' ' -f1 /proc/loadavg))"
done

resumo() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f / %.2f", v[1], m}'; }
mediana() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {printf "%.0f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
razoes() {  # $1 / $2 for answer $3 at $4 connections, over the rounds
  local r lista=()
  for r in $(seq "$rodadas"); do
    lista+=("$(awk -v x="${valores[$r,$1,$3,$4]}" -v y="${valores[$r,$2,$3,$4]}" -v c="$4" \
      'BEGIN { print x / y }')")
  done
  resumo "${lista[@]}"
}
echo
echo "carga da máquina no início das rodadas: $(printf '%s\n' "${cargas[@]}" | sort -g | paste -sd' ')"
echo "-c1: latência mediana (µs), razão ≤ 1 é melhor; -c200, -c2000: respostas por segundo, razão ≥ 1 é melhor."
echo "Razões: mín / mediana das rodadas (na latência, a menor e a mediana)."
printf '%-10s %-6s %9s %9s %9s %9s | %-13s %-13s %-13s %-13s\n' resposta conex servidor nginx proxy \
  proxy-nginx 'serv/nginx' 'proxy/p-nginx' 'proxy/nginx' 'proxy/serv'
for resp in "${respostas[@]}"; do
  for c in "${conexoes[@]}"; do
    medianas=()
    for lado in servidor nginx proxy proxy-nginx; do
      lista=()
      for r in $(seq "$rodadas"); do lista+=("${valores[$r,$lado,$resp,$c]}"); done
      medianas+=("$(mediana "${lista[@]}")")
    done
    printf '%-10s %-6s %9s %9s %9s %9s | %-13s %-13s %-13s %-13s\n' "$resp" "-c$c" "${medianas[@]}" \
      "$(razoes servidor nginx "$resp" "$c")" "$(razoes proxy proxy-nginx "$resp" "$c")" \
      "$(razoes proxy nginx "$resp" "$c")" "$(razoes proxy servidor "$resp" "$c")"
  done
done
echo "metas (medianas): serv/nginx ≥ 1.0 em -c200 e -c2000, ≤ 1.0 na latência de -c1; proxy/p-nginx ≥ 0.8"
