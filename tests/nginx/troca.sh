#!/usr/bin/env bash
# Three servers behind nginx, each on its own copy of the store, and 50
# clients: a new store shipped to the three by copiar (a consistent copy, put
# in place in one step) costs no request, and every answer is wholly the old
# set's or wholly the new one's.
source "$(dirname "$0")/comum.sh"

# The new set: the same contest and pools, every shop under another name,
# so that an answer from one set can be told from one of the other.
"$SERVIDOR" gerar-demo --banco "$PASTA/antigo.db" >/dev/null
cp "$PASTA/antigo.db" "$PASTA/novo.db"
sqlite3 "$PASTA/novo.db" "UPDATE loterica SET nome = 'Nova ' || nome"
[ "$(sqlite3 "$PASTA/novo.db" "SELECT count(*) FROM loterica WHERE nome NOT LIKE 'Nova %'")" = 0 ] ||
  falhar "the new store keeps a shop's old name"

for n in 2 3 4; do
  mkdir -p "$PASTA/maquina$n"
  cp "$PASTA/antigo.db" "$PASTA/maquina$n/quinvara.db"
  iniciar_servidor "$n" "$PASTA/maquina$n/quinvara.db"
done
respostas_de "$PASTA/antigo" 2
# The new set's answers, from a fourth server that is not behind nginx.
iniciar_servidor 5 "$PASTA/novo.db"
respostas_de "$PASTA/novo" 5
matar_servidor 5
for i in "${!PEDIDOS[@]}"; do
  cmp -s "$PASTA/antigo/$i" "$PASTA/novo/$i" && echo "request $i: the same answer in both sets"
done
cmp -s "$PASTA/antigo/1" "$PASTA/novo/1" && falhar "the two sets give the same ranking"
iniciar_nginx

# 50 clients, 80 requests each at 20 a second: about 4 s of load; the new
# store goes out once a quarter of it has begun.
iniciar_carga 50 80 20
for _ in $(seq 200); do [ "$(pedidos_iniciados)" -ge 1000 ] && break; sleep 0.02; done
# As docs/varios-servidores.md ships it: a consistent copy made by copiar,
# put in each server's place in one step.
for n in 2 3 4; do
  "$SERVIDOR" copiar --banco "$PASTA/novo.db" "$PASTA/maquina$n/quinvara.db" >/dev/null ||
    falhar "copiar to server $n failed"
done
echo "new store in place after $(pedidos_iniciados) requests had begun"
esperar_carga

read -r total ruins antigas novas < <(conferir_respostas antigo novo)
echo "$total requests, $ruins failed; $antigas answers of the old set, $novas of the new"
[ "$total" -eq 4000 ] || falhar "$total requests were made, not 4000"
[ "$ruins" -eq 0 ] || falhar "$ruins requests failed or mixed the sets: $(head -n 5 "$PASTA/falhas")"
[ "$CLIENTES_FALHOS" -eq 0 ] || falhar "$CLIENTES_FALHOS clients ended in error: $(cat "$PASTA"/carga/*.erros | head -n 3)"
[ "$antigas" -gt 0 ] && [ "$novas" -gt 0 ] || falhar "the load did not see both sets"

# Every server now serves the new set, and only it.
for n in 2 3 4; do
  kill -0 "${SERVIDORES[$n]}" || falhar "server $n ended"
  for _ in $(seq 50); do
    respostas_de "$PASTA/depois$n" "$n"
    diff -rq "$PASTA/depois$n" "$PASTA/novo" >/dev/null && break
    sleep 0.2
  done
  diff -rq "$PASTA/depois$n" "$PASTA/novo" >/dev/null || falhar "server $n does not serve the new store"
done
echo "PASS"
