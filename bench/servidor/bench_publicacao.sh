#!/usr/bin/env bash
# A shop's publication of 10,000 pools beside the operator's import of the
# same file: the demo store served by one server with its publishing
# listener on loopback, the shop's whole list replaced each round by the
# other of two lists (so every round adds 10,000 pools and withdraws
# 10,000), the sides taken in turn. For each: what it costs (the PUT's
# answer; the `importar --substituir` command's run) and how long until the
# players' port serves the new list (from the start of either), as medians
# over the rounds, then the ratios, publication over import.
#
#   bench/servidor/bench_publicacao.sh [build dir] [rounds] [pools]
#
# Needs curl (scripts/install-deps).
set -euo pipefail

construcao=${1:-build}
rodadas=${2:-5}
boloes=${3:-10000}
servidor=$(realpath "$construcao/quinvara-servidor")
endereco=127.0.0.73
portaJogadores=${PORTA_JOGADORES:-18457}
portaPublicacao=${PORTA_PUBLICACAO:-18458}
loterica=210008

pasta=$(mktemp -d /tmp/bench-publicacao.XXXXXX)
pids=()
limpar() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$pasta"
}
trap limpar EXIT

agora() { date +%s.%N; }
menos() { echo "$1 - $2" | bc -l; }
mediana() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Two lists of the shop, told apart on the players' port by their cheapest
# pool (the shop search lists by price): one cent in A, two in B.
lista() {
  local nome=$1 marca=$2
  awk -v n="$boloes" -v l="$loterica" -v p="$nome" -v m="$marca" 'BEGIN {
    print "codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14"
    split("1 X 2 1X 12 X2 1X2", c, " ")
    srand(7)
    for (i = 1; i <= n; ++i) {
      linha = l ";" p "-" i ";" (i == 1 ? m : 5 + int(rand() * 95) ",50") ";20;" int(rand() * 20)
      for (j = 1; j <= 14; ++j) linha = linha ";" c[1 + int(rand() * 7)]
      print linha
    }
  }' >"$pasta/$nome.csv"
}
lista A 0,01
lista B 0,02
marcaDe() { [ "$1" = A ] && echo 'R$ 0,01 a cota' || echo 'R$ 0,02 a cota'; }

banco="$pasta/banco.db"
"$servidor" gerar-demo --banco "$banco" >/dev/null
chave=$("$servidor" chaves criar --banco "$banco" "$loterica" 2>/dev/null)
"$servidor" --banco "$banco" --endereco "$endereco" --porta "$portaJogadores" \
  --publicacao "$endereco:$portaPublicacao" >"$pasta/servidor.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do
  curl -s -o /dev/null "http://$endereco:$portaPublicacao/" && break
  sleep 0.05
done
busca="http://$endereco:$portaJogadores/PesquisarJogosPeloCdigo=$loterica&user=-1&versao=%202.3&phone=C&timer=1"
url="http://$endereco:$portaPublicacao/lotericas/$loterica/boloes"

# Until the players' first pool of the shop is list $1's (the answer may
# begin with a note on how many fit); prints the moment.
servida() {
  local marca
  marca=$(marcaDe "$1")
  until curl -s "$busca" | grep -m 1 ' a cota ' | grep -qF "$marca"; do :; done
  agora
}

publicar() {
  local inicio fim status
  inicio=$(agora)
  status=$(curl -s -o "$pasta/resposta" -w '%{http_code}' -T "$pasta/$1.csv" -H "Authorization: Bearer $chave" "$url")
  fim=$(agora)
  [ "$status" = 200 ] || { echo "bench_publicacao: a publicação deu $status: $(cat "$pasta/resposta")" >&2; exit 1; }
  echo "$(menos "$fim" "$inicio") $(menos "$(servida "$1")" "$inicio")"
}

importar() {
  local inicio fim
  inicio=$(agora)
  "$servidor" importar --substituir --banco "$banco" "$pasta/$1.csv" >"$pasta/importar.log" 2>&1
  fim=$(agora)
  echo "$(menos "$fim" "$inicio") $(menos "$(servida "$1")" "$inicio")"
}

read -r _ _ < <(publicar A)
custoP=() servidaP=() custoI=() servidaI=()
proxima=B
for r in $(seq "$rodadas"); do
  for lado in publicar importar; do
    # Alternate which side goes first, round by round.
    [ $((r % 2)) -eq 0 ] && lado=$([ "$lado" = publicar ] && echo importar || echo publicar)
    read -r custo ate < <("$lado" "$proxima")
    if [ "$lado" = publicar ]; then custoP+=("$custo"); servidaP+=("$ate"); else custoI+=("$custo"); servidaI+=("$ate"); fi
    proxima=$([ "$proxima" = A ] && echo B || echo A)
  done
done

cp=$(mediana "${custoP[@]}") sp=$(mediana "${servidaP[@]}") ci=$(mediana "${custoI[@]}") si=$(mediana "${servidaI[@]}")
printf 'lista de %d bolões de uma lotérica, %d rodadas, medianas:\n' "$boloes" "$rodadas"
printf '  publicação (PUT):           custo %.3f s, servida em %.3f s\n' "$cp" "$sp"
printf '  importar --substituir:      custo %.3f s, servida em %.3f s\n' "$ci" "$si"
printf '  publicação / importar:      custo %.2f x, servida %.2f x\n' "$(echo "$cp / $ci" | bc -l)" "$(echo "$sp / $si" | bc -l)"
