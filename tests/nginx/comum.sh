# Shared by the tests of nginx in front of three servers: a private network
# namespace (port 455 and 127.0.0.2-4 are the test's own), the three servers,
# nginx running deploy/nginx/quinvara-servidor.conf inside an http {} block,
# and clients that record every answer they get.
set -euo pipefail

SERVIDOR=$1
CONF_NGINX=$2
NOME_TESTE=$(basename "$0" .sh)
# Debian puts nginx in /usr/sbin, which a plain user's PATH does not hold.
NGINX=$(PATH="$PATH:/usr/sbin:/sbin" command -v nginx) || {
  echo "FAIL: no nginx in PATH, /usr/sbin or /sbin (scripts/install-deps testes installs it)" >&2
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../common/rede_privada.sh"
entrar_em_rede_privada NGINX_NO_NAMESPACE "$@"

PASTA=$(mktemp -d)
PIDS=()
declare -A SERVIDORES=()

limpar() {
  for p in "${PIDS[@]}"; do kill -9 "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  [ -n "${NGINX_MANTER:-}" ] && echo "kept $PASTA" >&2 || rm -rf "$PASTA"
}
trap limpar EXIT

falhar() {
  echo "FAIL: $*" >&2
  for f in "$PASTA"/nginx-erros.log "$PASTA"/servidor-*.log; do
    [ -s "$f" ] && { echo "--- $(basename "$f") (end)" >&2; tail -n 15 "$f" >&2; }
  done
  exit 1
}

esperar_porta() {
  for _ in $(seq 200); do
    (exec 3<>"/dev/tcp/$1/455") 2>/dev/null && return 0
    sleep 0.05
  done
  falhar "nothing listens on $1:455"
}

# Server N (2, 3 or 4) on 127.0.0.N:455, on the store $2.
iniciar_servidor() {
  local n=$1 banco=$2
  "$SERVIDOR" --banco "$banco" --endereco "127.0.0.$n" --porta 455 >"$PASTA/servidor-$n.log" 2>&1 &
  PIDS+=($!)
  SERVIDORES[$n]=$!
  esperar_porta "127.0.0.$n"
}

# Kills server N with SIGKILL, as a crash would.
matar_servidor() {
  kill -9 "${SERVIDORES[$1]}"
  wait "${SERVIDORES[$1]}" 2>/dev/null || true
}

# nginx as its Debian package runs it, with the project's file included in
# http {}; one process (no workers to drop privileges to, which a user
# namespace would refuse), in the foreground, all its files in the test's folder.
# Its user is the test's own: in a user namespace only that id is mapped, so
# nginx could not give its temporary folders to the package's "nobody".
iniciar_nginx() {
  mkdir -p "$PASTA/nginx"
  cat >"$PASTA/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
user $(id -un) $(id -gn);
pid $PASTA/nginx/nginx.pid;
error_log $PASTA/nginx-erros.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    client_body_temp_path $PASTA/nginx/corpo;
    proxy_temp_path $PASTA/nginx/proxy;
    fastcgi_temp_path $PASTA/nginx/fastcgi;
    uwsgi_temp_path $PASTA/nginx/uwsgi;
    scgi_temp_path $PASTA/nginx/scgi;
    include $CONF_NGINX;
}
CONF
  "$NGINX" -p "$PASTA/nginx" -c "$PASTA/nginx/nginx.conf" -e "$PASTA/nginx-erros.log" &
  PIDS+=($!)
  esperar_porta 127.0.0.1
}

# The requests of the load, as the client writes them on the wire.
PEDIDOS=(
  "/menupc&versao=%202.3&phone=C&timer=45296,5"
  "/controle.php?rankings=user=-1486313725&nomeapp=Quinvara&versao=%202.3&phone=C&timer=45296,5"
  "/controle.php?rankings2=user=-1486313725&nomeapp=Quinvara&versao=%202.3&phone=C&timer=45296,5"
  "/PesquisarJogosPeloCdigo=Central&user=-1486313725&versao=%202.3&phone=C&timer=45296,5"
  "/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=1,CRLFXACRLF2RCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLFCRLF&user=-1486313725&timer=45296,5"
)

# Writes into $1 the answer of every request of PEDIDOS, straight from server $2.
respostas_de() {
  local destino=$1 n=$2 i
  mkdir -p "$destino"
  for i in "${!PEDIDOS[@]}"; do
    curl -sS --fail -o "$destino/$i" "http://127.0.0.$n:455${PEDIDOS[$i]}" || falhar "server $n did not answer ${PEDIDOS[$i]}"
  done
}

# Starts $1 clients on nginx, each from an address of its own (127.0.2.N,
# as players come, each within nginx's limits for one address) sending $2
# requests (PEDIDOS in turn) at $3 a second over one kept connection, every
# answer in a file of its own and its status in a list. CLIENTES holds
# their PIDs.
iniciar_carga() {
  local clientes=$1 pedidos=$2 ritmo=$3 c k
  CLIENTES=()
  for c in $(seq "$clientes"); do
    mkdir -p "$PASTA/carga/$c"
    for k in $(seq "$pedidos"); do
      local i=$(( (k + c) % ${#PEDIDOS[@]} ))
      printf 'url = "http://127.0.0.1:455%s"\noutput = "%s/carga/%d/%d-%d"\n' "${PEDIDOS[$i]}" "$PASTA" "$c" "$k" "$i"
    done >"$PASTA/carga/$c.conf"
    curl -sS -K "$PASTA/carga/$c.conf" --interface "127.0.2.$c" --rate "$ritmo/s" --max-time 60 \
      -w '%{http_code} %{size_download} %{filename_effective}\n' >"$PASTA/carga/$c.estado" 2>"$PASTA/carga/$c.erros" &
    CLIENTES+=($!)
    PIDS+=($!)
  done
}

# Waits for the clients; CLIENTES_FALHOS: how many of them curl saw fail.
esperar_carga() {
  local p
  CLIENTES_FALHOS=0
  for p in "${CLIENTES[@]}"; do wait "$p" || CLIENTES_FALHOS=$((CLIENTES_FALHOS + 1)); done
}

# Requests begun so far, over all clients (curl makes each answer's file as
# the transfer starts; its status list lags behind in a buffer).
pedidos_iniciados() {
  find "$PASTA/carga" -mindepth 2 -type f | wc -l
}

# Checks every request of the load: status 200 and an answer equal, byte
# for byte, to that request's answer in one of the reference sets named in
# the arguments (folders written by respostas_de). Prints "requests failed",
# then how many answers equal each set, in the order given; the failures are
# listed in $PASTA/falhas.
conferir_respostas() {
  local conjunto
  for conjunto in "$@"; do
    (cd "$PASTA/$conjunto" && md5sum -- *) | sed "s/\$/ $conjunto/"
  done >"$PASTA/referencias"
  (cd "$PASTA/carga" && find . -mindepth 2 -type f -print0 | xargs -0 -r md5sum) >"$PASTA/recebidas"
  cat "$PASTA"/carga/*.estado >"$PASTA/estados"
  awk -v conjuntos="$*" -v falhas="$PASTA/falhas" '
    FILENAME ~ /referencias$/ { ref[$2 " " $1] = $3; next }
    FILENAME ~ /recebidas$/ { sub(/^\.\//, "", $2); hash[$2] = $1; next }
    {
      total++
      arquivo = $3; sub(/.*\/carga\//, "", arquivo)
      n = split(arquivo, partes, "-"); pedido = partes[n]
      conjunto = ((arquivo in hash) && ((pedido " " hash[arquivo]) in ref)) ? ref[pedido " " hash[arquivo]] : ""
      if ($1 != "200" || conjunto == "") {
        ruins++
        printf "%s: status %s, %s bytes, %s\n", arquivo, $1, $2, conjunto == "" ? "an answer of no set" : conjunto >falhas
      } else {
        vistos[conjunto]++
      }
    }
    END {
      printf "%d %d", total, ruins
      m = split(conjuntos, c, " ")
      for (i = 1; i <= m; i++) printf " %d", vistos[c[i]]
      print ""
    }' "$PASTA/referencias" "$PASTA/recebidas" "$PASTA/estados"
}
