#!/usr/bin/env bash
# Several servers: the shops publish to the one machine that writes the
# store, and the replicas get its store through copiar, as
# docs/varios-servidores.md says (on one machine, straight to the path each
# serves; between machines rsync carries the copy). A publication reaches every replica's
# answers, and each replica answers wholly from the old store or the new.
# Arguments: the server's binary.
set -euo pipefail
SERVIDOR=$1
AQUI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$AQUI/comum.sh"
entrar_em_rede_privada PUBLICACAO_NO_NAMESPACE "$@"
preparar_pasta

# The writer: 127.0.0.2:455 for the players, 127.0.0.1:8455 for the shops.
mkdir -p "$PASTA/escritor" "$PASTA/replica3" "$PASTA/replica4"
banco="$PASTA/escritor/quinvara.db"
"$SERVIDOR" gerar-demo --banco "$banco" >/dev/null
loterica=210008
chave=$("$SERVIDOR" chaves criar --banco "$banco" "$loterica" 2>/dev/null)
# Each replica starts from a copy of the writer's store, as its operator makes it.
for n in 3 4; do
  "$SERVIDOR" copiar --banco "$banco" "$PASTA/replica$n/quinvara.db" >/dev/null
done

"$SERVIDOR" --banco "$banco" --endereco 127.0.0.2 --porta 455 --publicacao 127.0.0.1:8455 >"$PASTA/escritor.log" 2>&1 &
PIDS+=($!)
for n in 3 4; do
  "$SERVIDOR" --banco "$PASTA/replica$n/quinvara.db" --endereco "127.0.0.$n" --porta 455 >"$PASTA/replica$n.log" 2>&1 &
  PIDS+=($!)
done
for n in 2 3 4; do esperar_porta "127.0.0.$n" 455; done
esperar_porta 127.0.0.1 8455

detalhes="/loteca.php?PegarLoterica=linha%3B$loterica&versao=%202.3&phone=C&user=-77&timer=1"
busca="/PesquisarJogosPeloCdigo=$loterica&user=-1&versao=%202.3&phone=C&timer=1"
antes=$(curl -sS "http://127.0.0.3:455$detalhes")
grep -q '^Bolões no concurso 1150: [1-9]' <<<"$antes" || falhar "the demo shop has no pools to begin with: $antes"

printf '%s\n' 'codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14' \
  "$loterica;REP-1;66,66;10;6;1;X;2;1X;12;X2;1X2;1;1;2;X;1;1X;2" \
  "$loterica;REP-2;67,67;10;7;1;1;1;1;1;1;1;1;1;1;1;1;1;1" >"$PASTA/lista.csv"
status=$(curl -sS -o "$PASTA/resposta" -w '%{http_code}' -T "$PASTA/lista.csv" -H "Authorization: Bearer $chave" \
  "http://127.0.0.1:8455/lotericas/$loterica/boloes")
[ "$status" = 200 ] || falhar "the publication got $status: $(cat "$PASTA/resposta")"

# Waits, at most $3 seconds, for server $1 to answer $2 with text $4 in it.
esperar_resposta() {
  local n=$1 alvo=$2 prazo=$3 texto=$4 fim=$((SECONDS + $3))
  while [ $SECONDS -le $fim ]; do
    curl -sS "http://127.0.0.$n:455$alvo" >"$PASTA/ultima-$n" && grep -qF "$texto" "$PASTA/ultima-$n" && return 0
    sleep 0.05
  done
  falhar "server $n did not answer with \"$texto\" within $prazo s: $(cat "$PASTA/ultima-$n")"
}
# The writer serves it at once; the replicas still have the old store.
esperar_resposta 2 "$detalhes" 2 "Bolões no concurso 1150: 2"
for n in 3 4; do
  [ "$(curl -sS "http://127.0.0.$n:455$detalhes")" = "$antes" ] || falhar "replica $n changed before its copy"
done

# The replicas' step: a consistent copy of the store being served, put in place in one step.
for n in 3 4; do
  "$SERVIDOR" copiar --banco "$banco" "$PASTA/replica$n/quinvara.db" >"$PASTA/copiar$n.log" 2>&1 || falhar "copiar to $n"
done
for n in 2 3 4; do
  esperar_resposta "$n" "$detalhes" 2 "Bolões no concurso 1150: 2"
  curl -sS "http://127.0.0.$n:455$busca" | tr -d '\r' >"$PASTA/busca-$n"
  for linha in "R\$ 66,66 a cota | 6 cotas à venda" "R\$ 67,67 a cota | 7 cotas à venda"; do
    grep -qF "$linha" "$PASTA/busca-$n" || falhar "server $n does not list the published pool \"$linha\": $(cat "$PASTA/busca-$n")"
  done
  [ "$(grep -c ";$loterica\$" "$PASTA/busca-$n")" -eq 2 ] || falhar "server $n lists more than the two published pools"
done
cmp -s "$PASTA/busca-2" "$PASTA/busca-3" && cmp -s "$PASTA/busca-2" "$PASTA/busca-4" ||
  falhar "the replicas answer otherwise than the writer"
# Only the writer took a publication; the replicas have no publishing port.
! (exec 3<>/dev/tcp/127.0.0.3/8455) 2>/dev/null || falhar "a replica listens for publications"
echo "PASS"
