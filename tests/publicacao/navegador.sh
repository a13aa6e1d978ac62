#!/usr/bin/env bash
# The shops' page in Debian's Chromium, headless, against the real server,
# inside a private network namespace: a good file, a bad file and a wrong
# key, typed and chosen through the page (navegador_test.mjs drives it).
# Arguments: the server's binary.
set -euo pipefail
SERVIDOR=$1
AQUI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$AQUI/comum.sh"
entrar_em_rede_privada PUBLICACAO_NO_NAMESPACE "$@"
for programa in chromium node; do
  command -v "$programa" >/dev/null ||
    { echo "FAIL: no $programa (scripts/install-deps testes installs it)" >&2; exit 1; }
done
preparar_pasta

banco="$PASTA/banco.db"
"$SERVIDOR" gerar-demo --banco "$banco" >/dev/null
loterica=210008
chave=$("$SERVIDOR" chaves criar --banco "$banco" "$loterica" 2>/dev/null)
outra=$("$SERVIDOR" chaves criar --banco "$banco" 210063 2>/dev/null)
antes=$(sqlite3 "$banco" "SELECT count(*) FROM bolao b JOIN concurso c ON c.numero = b.concurso
  WHERE c.atual = 1 AND b.loterica = '$loterica'")
[ "$antes" -gt 0 ] || falhar "the demo shop $loterica has no pools to replace"

cabecalho='codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14'
printf '%s\n' "$cabecalho" \
  "$loterica;NAV-1;77,77;10;3;1;X;2;1X;12;X2;1X2;1;1;2;X;1;1X;2" \
  "$loterica;NAV-2;12,50;20;7;1;1;1;1;1;1;1;1;1;1;1;1;1;1" \
  "$loterica;NAV-3;35;10;10;1X2;1X2;1;X;2;1;1X;12;1;2;X2;1;1;1" >"$PASTA/bom.csv"
printf '%s\r\n' "$cabecalho" \
  "$loterica;NAV-4;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1" \
  "$loterica;NAV-5;10;10;5;3;1;1;1;1;1;1;1;1;1;1;1;1;1" \
  "210063;NAV-6;10;10;5;1;1;1;1;1;1;1;1;1;1;1;1;1;1" >"$PASTA/ruim.csv"
printf '%s\n' "$cabecalho" "$loterica;NAV-9;9;9;9;1;1;1;1;1;1;1;1;1;1;1;1;1;1" >"$PASTA/outro.csv"

iniciar_servidor "$banco"

cat >"$PASTA/caso.json" <<JSON
{
  "pagina": "http://127.0.0.1:8455/",
  "jogadores": "http://127.0.0.1:455",
  "pedidoDosJogadores": "/PesquisarJogosPeloCdigo=$loterica&user=-1&versao=%202.3&phone=C&timer=1",
  "loterica": "$loterica",
  "chave": "$chave",
  "chaveErrada": "$outra",
  "bom": {
    "arquivo": "$PASTA/bom.csv",
    "resposta": "concurso 1150, 1 lotérica: 3 bolões novos, 0 substituídos, 0 já estavam no banco, $antes retirados\n",
    "boloes": ["NAV-1", "NAV-2", "NAV-3"],
    "contagem": "3 bolões publicados.",
    "nosJogadores": ["R\$ 77,77 a cota | 3 cotas à venda", "R\$ 12,50 a cota | 7 cotas à venda",
                     "R\$ 35,00 a cota | 10 cotas à venda"]
  },
  "ruim": {
    "arquivo": "$PASTA/ruim.csv",
    "resposta": "linha 3: j1 inválido: \"3\"\nlinha 4: bolão de outra lotérica: \"210063\" (este arquivo é só da \"$loterica\")\nnada foi publicado: 2 linhas rejeitadas\n"
  },
  "outroBom": "$PASTA/outro.csv"
}
JSON
# What Chromium leaves in the temporary folder goes with the test's own.
TMPDIR=$PASTA node "$AQUI/navegador_test.mjs" "$PASTA/caso.json" || falhar "the page in the browser (above)"
# The players' answer has only the three pools of the good file.
curl -sS "http://127.0.0.1:455/PesquisarJogosPeloCdigo=$loterica&user=-1&versao=%202.3&phone=C&timer=1" >"$PASTA/jogadores"
[ "$(grep -c "bolão [0-9]*;$loterica" "$PASTA/jogadores")" -eq 3 ] ||
  falhar "the players' search does not list exactly the good file's 3 pools: $(cat "$PASTA/jogadores")"
grep -q "publicação PUT loterica=$loterica endereco=127.0.0.1 bytes=[0-9]* boloes=3 resultado=200" "$PASTA/servidor.log" ||
  falhar "no log line for the publication: $(grep publicação "$PASTA/servidor.log")"
for k in "$chave" "$outra"; do
  ! grep -qF "$k" "$PASTA/servidor.log" || falhar "the server's log holds a key"
done
echo "PASS"
