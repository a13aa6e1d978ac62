#!/usr/bin/env bash
# Three servers behind nginx and 50 clients: one server killed with SIGKILL
# under load costs no request; nginx sends what it had to the other two.
source "$(dirname "$0")/comum.sh"

"$SERVIDOR" gerar-demo --banco "$PASTA/demo.db" >/dev/null
for n in 2 3 4; do iniciar_servidor "$n" "$PASTA/demo.db"; done
respostas_de "$PASTA/demo" 2
iniciar_nginx

# 50 clients, 60 requests each at 20 a second: about 3 s of load.
iniciar_carga 50 60 20
for _ in $(seq 200); do [ "$(pedidos_iniciados)" -ge 900 ] && break; sleep 0.02; done
antes=$(pedidos_iniciados)
matar_servidor 3
echo "server 3 killed after $antes requests had begun"
esperar_carga
# nginx keeps its connections to the servers once the load is over (for 5 s).
for n in 2 4; do
  mantidas=$(ss -Htn state established dst "127.0.0.$n:455" | wc -l)
  echo "connections kept open to server $n: $mantidas"
  [ "$mantidas" -gt 0 ] || falhar "nginx keeps no connection to server $n"
done

read -r total ruins iguais < <(conferir_respostas demo)
echo "$total requests, $ruins failed, $iguais whole answers; curl saw $CLIENTES_FALHOS clients fail"
[ "$total" -eq 3000 ] || falhar "$total requests were made, not 3000"
[ "$ruins" -eq 0 ] || falhar "$ruins requests failed: $(head -n 5 "$PASTA/falhas")"
[ "$CLIENTES_FALHOS" -eq 0 ] || falhar "$CLIENTES_FALHOS clients ended in error: $(cat "$PASTA"/carga/*.erros | head -n 3)"
[ "$antes" -lt 2000 ] || falhar "the load was nearly over ($antes requests) when the server was killed"
# The other two served the rest: both are up and were used after the kill.
for n in 2 4; do kill -0 "${SERVIDORES[$n]}" || falhar "server $n ended"; done
respondidos() { grep -c '^200 GET' "$PASTA/servidor-$1.log" || true; }
echo "answered by server 3: $(respondidos 3), by 2: $(respondidos 2), by 4: $(respondidos 4)"
[ "$(respondidos 3)" -gt 0 ] || falhar "nginx never sent a request to server 3"
[ $(( $(respondidos 2) + $(respondidos 4) )) -gt 2000 ] || falhar "servers 2 and 4 did not take over server 3's share"
echo "PASS"
