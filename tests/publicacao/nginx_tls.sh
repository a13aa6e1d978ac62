#!/usr/bin/env bash
# The publishing behind nginx with TLS, as deploy/nginx/quinvara-publicacao.conf
# ships it (a certificate of the test's own in place of the paths to fill
# in): the page and a publication over TLS with HSTS, the client's address
# passed on, an over-long body refused by nginx before the server sees it,
# and plain HTTP sent to TLS.
# Arguments: the server's binary, the nginx file.
set -euo pipefail
SERVIDOR=$1
CONF=$2
AQUI=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$AQUI/comum.sh"
entrar_em_rede_privada PUBLICACAO_NO_NAMESPACE "$@"
# Debian puts nginx in /usr/sbin, which a plain user's PATH does not hold.
NGINX=$(PATH="$PATH:/usr/sbin:/sbin" command -v nginx) ||
  { echo "FAIL: no nginx in PATH, /usr/sbin or /sbin (scripts/install-deps testes installs it)" >&2; exit 1; }
command -v openssl >/dev/null || { echo "FAIL: no openssl (scripts/install-deps testes installs it)" >&2; exit 1; }
preparar_pasta

nome=publicar.teste
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$nome" -addext "subjectAltName=DNS:$nome" \
  -keyout "$PASTA/chave.pem" -out "$PASTA/certificado.pem" 2>"$PASTA/openssl.log" || falhar "openssl"
# The shipped file, with only what it says to fill in filled in.
sed -e "s|/etc/letsencrypt/live/publicar.example.com.br/fullchain.pem|$PASTA/certificado.pem|" \
    -e "s|/etc/letsencrypt/live/publicar.example.com.br/privkey.pem|$PASTA/chave.pem|" \
    -e "s|publicar.example.com.br|$nome|g" -e "s|/var/www/letsencrypt|$PASTA/www|" "$CONF" >"$PASTA/publicacao.conf"
[ "$(grep -c "$PASTA" "$PASTA/publicacao.conf")" -eq 3 ] || falhar "the nginx file's paths to fill in have moved"
mkdir -p "$PASTA/nginx" "$PASTA/www/.well-known/acme-challenge"
echo desafio >"$PASTA/www/.well-known/acme-challenge/teste"
cat >"$PASTA/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
user $(id -un) $(id -gn);
pid $PASTA/nginx/nginx.pid;
error_log $PASTA/nginx-erros.log warn;
events { worker_connections 256; }
http {
    access_log off;
    client_body_temp_path $PASTA/nginx/corpo;
    proxy_temp_path $PASTA/nginx/proxy;
    fastcgi_temp_path $PASTA/nginx/fastcgi;
    uwsgi_temp_path $PASTA/nginx/uwsgi;
    scgi_temp_path $PASTA/nginx/scgi;
    include $PASTA/publicacao.conf;
}
CONF

banco="$PASTA/banco.db"
"$SERVIDOR" gerar-demo --banco "$banco" >/dev/null
loterica=210008
chave=$("$SERVIDOR" chaves criar --banco "$banco" "$loterica" 2>/dev/null)
iniciar_servidor "$banco"
"$NGINX" -p "$PASTA/nginx" -c "$PASTA/nginx/nginx.conf" -e "$PASTA/nginx-erros.log" &
PIDS+=($!)
esperar_porta 127.0.0.1 443

# A client of its own address, so that what the server logs is nginx's word for it.
https=(curl -sS --cacert "$PASTA/certificado.pem" --resolve "$nome:443:127.0.0.1" --interface 127.0.0.7)
url="https://$nome/lotericas/$loterica/boloes"

"${https[@]}" -D "$PASTA/pagina.cabecalho" -o "$PASTA/pagina.html" "https://$nome/" || falhar "the page over TLS"
grep -qi '^strict-transport-security: max-age=31536000' "$PASTA/pagina.cabecalho" ||
  falhar "no HSTS on the page: $(cat "$PASTA/pagina.cabecalho")"
grep -qi "^content-security-policy: default-src 'none'" "$PASTA/pagina.cabecalho" ||
  falhar "the server's policy did not come through nginx"
grep -q 'Publicar' "$PASTA/pagina.html" || falhar "the page is not the shops' page"

printf '%s\n' 'codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;j2;j3;j4;j5;j6;j7;j8;j9;j10;j11;j12;j13;j14' \
  "$loterica;TLS-1;44,44;10;4;1;X;2;1X;12;X2;1X2;1;1;2;X;1;1X;2" >"$PASTA/bom.csv"
status=$("${https[@]}" -o "$PASTA/resposta" -w '%{http_code}' -T "$PASTA/bom.csv" -H "Authorization: Bearer $chave" "$url")
[ "$status" = 200 ] || falhar "the publication over TLS got $status: $(cat "$PASTA/resposta")"
grep -q "publicação PUT loterica=$loterica endereco=127.0.0.7 bytes=[0-9]* boloes=1 resultado=200" "$PASTA/servidor.log" ||
  falhar "the server did not log the client's own address: $(grep publicação "$PASTA/servidor.log")"
"${https[@]}" -H "Authorization: Bearer $chave" "$url" | grep -q "^$loterica;TLS-1;44,44;10;4;" ||
  falhar "the pools read back over TLS are not the file's"

# Exactly 16 MiB goes through to the server, which reads it (a file of no
# pools: its 422); a byte more is nginx's 413, and the server never sees it.
head -c $((16 * 1024 * 1024)) /dev/zero | tr '\0' 'x' >"$PASTA/grande.csv"
status=$("${https[@]}" -o "$PASTA/resposta" -w '%{http_code}' -T "$PASTA/grande.csv" -H "Authorization: Bearer $chave" "$url" || true)
[ "$status" = 422 ] || falhar "a body of 16 MiB got $status through nginx: $(head -c 300 "$PASTA/resposta")"
grep -q "publicação PUT loterica=$loterica endereco=127.0.0.7 bytes=16777216 boloes=- resultado=422" "$PASTA/servidor.log" ||
  falhar "the server did not read the body of 16 MiB: $(grep publicação "$PASTA/servidor.log")"
printf x >>"$PASTA/grande.csv"
linhas=$(wc -l <"$PASTA/servidor.log")
status=$("${https[@]}" -o /dev/null -w '%{http_code}' -T "$PASTA/grande.csv" -H "Authorization: Bearer $chave" "$url" || true)
[ "$status" = 413 ] || falhar "a body of 16 MiB and a byte got $status through nginx"
[ "$(wc -l <"$PASTA/servidor.log")" -eq "$linhas" ] || falhar "the over-long body reached the server: $(tail -n 1 "$PASTA/servidor.log")"

# Plain HTTP: the certificate's challenge is served, the rest sent to TLS.
http=(curl -sS --resolve "$nome:80:127.0.0.1")
[ "$("${http[@]}" "http://$nome/.well-known/acme-challenge/teste")" = desafio ] || falhar "the ACME challenge on port 80"
destino=$("${http[@]}" -o /dev/null -w '%{http_code} %{redirect_url}' "http://$nome/lotericas/$loterica/boloes")
[ "$destino" = "301 https://$nome/lotericas/$loterica/boloes" ] || falhar "plain HTTP gave $destino"
echo "PASS"
