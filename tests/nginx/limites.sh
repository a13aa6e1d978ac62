#!/usr/bin/env bash
# The shipped file's own rules, tried through nginx in front of one live
# server (the file's other two are down, as after a crash): an HTTP/1.0
# request without Host is answered; the largest answer comes whole, with
# nothing written to disk; one address past its request rate or its
# connections gets 429 while the others are served; and more requests held
# at once than one address may hold at the server all come back whole,
# nginx's connections to it spread over its source addresses.
source "$(dirname "$0")/comum.sh"

"$SERVIDOR" gerar-demo --banco "$PASTA/demo.db" >/dev/null
iniciar_servidor 2 "$PASTA/demo.db"
respostas_de "$PASTA/demo" 2
iniciar_nginx

# The status line and body of one request written as it is given ($1), on
# a connection of its own that the server closes after it.
bruto() {
  local resposta
  exec 3<>/dev/tcp/127.0.0.1/455
  printf '%b' "$1" >&3
  resposta=$(cat <&3 | tr -d '\r')
  exec 3<&-
  printf '%s\n' "$resposta" | head -n 1
  printf '%s\n' "$resposta" | sed '1,/^$/d'
}

contest=${PEDIDOS[0]}
esperado=$(tr -d '\r' <"$PASTA/demo/0")
for pedido in "GET $contest HTTP/1.0\r\n\r\n" "GET $contest HTTP/1.0\r\nHost: quinvara\r\n\r\n" \
              "GET $contest HTTP/1.1\r\nHost: quinvara\r\nConnection: close\r\n\r\n"; do
  saida=$(bruto "$pedido")
  linha=$(head -n 1 <<<"$saida")
  [[ $linha == "HTTP/1.1 200 "* ]] || falhar "'${pedido%%\\r*}' $(grep -o 'Host: [a-z]*' <<<"$pedido"): $linha"
  [ "$(sed 1d <<<"$saida")" = "$esperado" ] || falhar "'${pedido%%\\r*}': not the contest's answer"
done
echo "HTTP/1.0 with and without Host, and HTTP/1.1: the contest's answer"

# Every pool fits a search with no mark: 1,000 lines and the note, some 118 KB.
todos="/loteca.php?PesquisarJogos=h1=&h2=&versao=%202.3&phone=C&tp=0&ap=0&mat=$(printf 'CRLF%.0s' {1..14})&user=-1&timer=1"
curl -sS --fail -o "$PASTA/todos-direto" "http://127.0.0.2:455$todos"
curl -sS --fail -o "$PASTA/todos-nginx" "http://127.0.0.1:455$todos"
[ "$(wc -c <"$PASTA/todos-direto")" -gt 100000 ] || falhar "the largest answer is only $(wc -c <"$PASTA/todos-direto") bytes"
cmp -s "$PASTA/todos-direto" "$PASTA/todos-nginx" || falhar "the largest answer differs through nginx"
[ -z "$(find "$PASTA/nginx/proxy" -type f 2>/dev/null)" ] || falhar "nginx wrote an answer to disk"
echo "the largest answer whole through nginx ($(wc -c <"$PASTA/todos-nginx") bytes), no file on disk"

# One address sending 600 requests as fast as it can on one connection: the
# burst and what the rate adds while it lasts pass, the rest is refused; the
# next address is served.
for k in $(seq 600); do printf 'url = "http://127.0.0.1:455%s"\noutput = "/dev/null"\n' "$contest"; done >"$PASTA/rajada.conf"
curl -sS -K "$PASTA/rajada.conf" --interface 127.0.0.9 -w '%{http_code}\n' >"$PASTA/rajada" ||
  falhar "the burst's client failed"
servidos=$(grep -c '^200$' "$PASTA/rajada" || true) recusados=$(grep -c '^429$' "$PASTA/rajada" || true)
echo "burst of 600 from one address: $servidos served, $recusados refused with 429"
[ $((servidos + recusados)) -eq 600 ] || falhar "statuses other than 200 and 429: $(sort "$PASTA/rajada" | uniq -c)"
[ "$servidos" -ge 61 ] || falhar "only $servidos of the burst were served"
[ "$recusados" -gt 0 ] || falhar "nothing was refused past the request rate"
[ "$(curl -sS -o /dev/null -w '%{http_code}' --interface 127.0.0.10 "http://127.0.0.1:455$contest")" = 200 ] ||
  falhar "another address was refused after the burst"

# The server stopped, so that every request stays in course: 15 addresses
# with 20 requests each at once, 300 for the one server, past the 256 it
# takes from one address; and one more address with 33, one past its limit.
kill -STOP "${SERVIDORES[2]}"
lote() {  # address, requests at once, name
  local k
  for k in $(seq "$2"); do printf 'url = "http://127.0.0.1:455%s"\noutput = "%s/%s-%d"\n' "$contest" "$PASTA" "$3" "$k"; done \
    >"$PASTA/$3.conf"
  curl -sS -K "$PASTA/$3.conf" --interface "$1" --parallel --parallel-immediate --parallel-max "$2" \
    -w '%{http_code}\n' >"$PASTA/$3.estado" 2>"$PASTA/$3.erros" &
  CLIENTES+=($!)
  PIDS+=($!)
}
CLIENTES=()
for a in $(seq 15); do lote "127.0.2.$a" 20 "lote$a"; done
lote 127.0.3.1 33 limite
# Wait until nginx has passed on all 332 requests it takes (each waiting,
# unread, on a connection to the stopped server) and refused the one of
# too many.
lidos() { ss -Htn state established src 127.0.0.2:455 | awk '$1 > 0' | wc -l; }
# (curl keeps its statuses in a buffer until it ends: the refusal is seen
# in the page nginx sends with it.)
recusado() { grep -lq '429 Too Many Requests' "$PASTA"/limite-* 2>/dev/null; }
for _ in $(seq 600); do
  [ "$(lidos)" -ge 332 ] && recusado && break
  sleep 0.05
done
[ "$(lidos)" -ge 332 ] || falhar "nginx passed on $(lidos) of the 332 requests"
recusado || falhar "the 33rd request of one address was not refused"
origens=$(ss -Htn state established dst 127.0.0.2:455 | awk '{sub(/:[0-9]+$/, "", $3); print $3}' | sort -u | wc -l)
conexoes=$(ss -Htn state established dst 127.0.0.2:455 | wc -l)
echo "held: $conexoes connections of nginx to the server, from $origens source addresses"
[ "$origens" -ge 8 ] || falhar "nginx's connections to the server come from $origens addresses"
kill -CONT "${SERVIDORES[2]}"
esperar_carga

cat "$PASTA"/lote*.estado >"$PASTA/lotes"
[ "$(grep -c '^200$' "$PASTA/lotes")" -eq 300 ] || falhar "of the 300 held requests: $(sort "$PASTA/lotes" | uniq -c)"
for f in "$PASTA"/lote*-*; do cmp -s "$f" "$PASTA/demo/0" || falhar "$(basename "$f"): not the contest's answer"; done
[ "$(grep -c '^200$' "$PASTA/limite.estado")" -eq 32 ] && [ "$(grep -c '^429$' "$PASTA/limite.estado")" -eq 1 ] ||
  falhar "of the 33 from one address: $(sort "$PASTA/limite.estado" | uniq -c)"
echo "300 held requests all whole; of 33 from one address, 32 served and 1 refused"
echo "PASS"
