#!/usr/bin/env bash
# The two Debian packages as scripts/pacotes makes them: lintian finds no
# error and no warning but those the README lists, and no note on hardening;
# every binary is hardened as Debian builds network daemons; what each
# carries (the menu entry, the icons, the AppStream file, the manual pages,
# the units, the formats of the operator's files) is sound; the server's
# maintainer scripts enable, mask and purge the units the Debian way, and say
# how to serve where systemd is not running, tried under DPKG_ROOT on the
# unpacked tree; and, unpacked into
# a throwaway root (dpkg-deb -x), the packaged server starts from an empty
# state folder under its unit's restrictions, and the packaged client, run as
# a player who cannot write /usr/bin, talks to it and keeps its theme in the
# player's ~/.config/quinvara. Nothing is installed on the machine.
# Arguments: the built client and server (for the shared e2e set-up), the
# folder for screenshots, the sources, the build tree, the restricting helper
# (or "-" when there is none).
source "$(dirname "$0")/../e2e/comum.sh"
source "$(dirname "$0")/../instalacao/comum.sh"
FONTES=$4
OBRA=$5
RESTRINGIR=$6

# The warnings lintian may give, each with its reason in the README.
AVISOS_ACEITOS=maintscript-calls-ldconfig

inicio=$(date +%s.%N)
QUINVARA_BUILD=$OBRA "$FONTES/scripts/pacotes" "$PASTA/pacotes" >"$PASTA/pacotes.log" 2>&1 ||
  falhar "scripts/pacotes failed: $(tail -n 20 "$PASTA/pacotes.log")"
echo "scripts/pacotes: $(awk -v a="$inicio" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }') s"
mapfile -t debs < <(grep '\.deb$' "$PASTA/pacotes.log")
[ ${#debs[@]} -eq 2 ] || falhar "scripts/pacotes did not name two packages: $(cat "$PASTA/pacotes.log")"
arquitetura=$(dpkg --print-architecture)
versao=$(dpkg-deb -f "${debs[0]}" Version)
cliente="$PASTA/pacotes/quinvara_${versao}_$arquitetura.deb"
servidor="$PASTA/pacotes/quinvara-servidor_${versao}_$arquitetura.deb"
[ -f "$cliente" ] && [ -f "$servidor" ] || falhar "the packages are not named <name>_<version>_<arch>.deb: ${debs[*]}"

# lintian: no error, no warning left unexplained, and not one of its notes on
# hardening (nor an override of one that no longer applies). Its temporary
# folder is the test's: it leaves its ELF indexes (mldbm-elf-*) behind.
mkdir -p "$PASTA/lintian"
TMPDIR="$PASTA/lintian" lintian --display-info --fail-on error,warning --suppress-tags "$AVISOS_ACEITOS" \
  "$cliente" "$servidor" >"$PASTA/lintian.log" 2>&1 || falhar "lintian: $(grep -v 'root privileges' "$PASTA/lintian.log")"
! grep -E '^[EWI]: [^ ]+: (hardening-|unused-override|mismatched-override)' "$PASTA/lintian.log" ||
  falhar "lintian finds the packages' binaries not hardened as Debian builds them"

# What each control file promises.
campo() { dpkg-deb -f "$1" "$2"; }
grep -q 'libqt6widgets6' <<<"$(campo "$cliente" Depends)" || falhar "the client does not depend on Qt: $(campo "$cliente" Depends)"
grep -q 'libcurl4' <<<"$(campo "$cliente" Depends)" || falhar "the client does not depend on libcurl (its module's)"
grep -q 'fonts-symbola' <<<"$(campo "$cliente" Depends)" || falhar "the client does not depend on the font of its control pictures"
grep -q 'qt6-wayland' <<<"$(campo "$cliente" Recommends)" || falhar "the client does not recommend qt6-wayland"
grep -q 'libsqlite3' <<<"$(campo "$servidor" Depends)" || falhar "the server does not depend on SQLite"
grep -q 'init-system-helpers' <<<"$(campo "$servidor" Depends)" || falhar "the server does not depend on deb-systemd-helper's package"

RAIZ="$PASTA/raiz"
mkdir -p "$RAIZ" "$PASTA/controle"
dpkg-deb -x "$cliente" "$RAIZ"
dpkg-deb -x "$servidor" "$RAIZ"
dpkg-deb -e "$servidor" "$PASTA/controle"
for arquivo in usr/bin/quinvara usr/lib/quinvara/quinvara-curl.so usr/share/applications/quinvara.desktop \
    usr/share/icons/hicolor/48x48/apps/quinvara.png usr/share/icons/hicolor/scalable/apps/quinvara.svg \
    usr/share/metainfo/br.com.quinvara.quinvara.metainfo.xml usr/share/man/man6/quinvara.6.gz \
    usr/bin/quinvara-servidor usr/share/man/man8/quinvara-servidor.8.gz \
    usr/lib/systemd/system/quinvara-servidor.socket usr/lib/systemd/system/quinvara-servidor.service \
    usr/share/doc/quinvara/copyright usr/share/doc/quinvara-servidor/copyright; do
  [ -e "$RAIZ/$arquivo" ] || falhar "the packages do not carry /$arquivo"
done
# Debian's hardening, read from the binaries themselves: position independent,
# read-only relocations bound at start, a stack protector, and fortify in
# the checked calls each program makes.
for elf in usr/bin/quinvara usr/lib/quinvara/quinvara-curl.so usr/bin/quinvara-servidor; do
  cabecas=$(readelf --file-header --program-headers --dynamic --wide "$RAIZ/$elf")
  simbolos=$(readelf --dyn-syms --wide "$RAIZ/$elf")
  grep -qE '^ *Type: +DYN' <<<"$cabecas" || falhar "/$elf is not position independent"
  grep -qw GNU_RELRO <<<"$cabecas" || falhar "/$elf has no RELRO segment"
  grep -qE '\(FLAGS_1\).* NOW' <<<"$cabecas" || falhar "/$elf is not linked with -z now"
  grep -qw __stack_chk_fail <<<"$simbolos" || falhar "/$elf has no stack protector"
done
for elf in usr/bin/quinvara usr/bin/quinvara-servidor; do
  grep -qE ' __[a-z0-9_]+_chk(@|$)' <<<"$(readelf --dyn-syms --wide "$RAIZ/$elf")" ||
    falhar "/$elf calls no checked function: built without _FORTIFY_SOURCE"
done

# The formats of the operator's files, every one, where the server's --help
# and manual page send the operator.
for f in "$FONTES"/server/acervo/README-*.md; do
  cmp -s "$f" "$RAIZ/usr/share/doc/quinvara-servidor/${f##*/}" ||
    falhar "the server package does not carry ${f##*/} in /usr/share/doc/quinvara-servidor"
done
do_servidor=$(dpkg-deb -c "$servidor" | awk '{ sub(/^\./, "", $6); print $6 }')
for texto in "--help|$("$RAIZ/usr/bin/quinvara-servidor" --help)" \
    "the manual page|$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$RAIZ/usr/share/man/man8/quinvara-servidor.8.gz" 2>/dev/null)"; do
  achou=
  while read -r caminho; do
    grep -qxF "$caminho" <<<"$do_servidor" || falhar "${texto%%|*} names $caminho, which the server package does not carry"
    case "$caminho" in
      */README-csv.md) achou=1 ;;
      */) ! grep -qxF "${caminho}README-csv.md" <<<"$do_servidor" || achou=1 ;;
    esac
  done < <(grep -oE '/usr/share/doc/[A-Za-z0-9._/-]*[A-Za-z0-9_/-]' <<<"${texto#*|}")
  [ -n "$achou" ] || falhar "${texto%%|*} does not say where the server package puts README-csv.md"
done

grep -qx 'Exec=/usr/bin/quinvara' "$RAIZ/usr/share/applications/quinvara.desktop" ||
  falhar "the menu entry does not start /usr/bin/quinvara: $(grep Exec= "$RAIZ/usr/share/applications/quinvara.desktop")"
desktop-file-validate "$RAIZ/usr/share/applications/quinvara.desktop" || falhar "the menu entry is not valid"
appstreamcli validate --no-net "$RAIZ/usr/share/metainfo/br.com.quinvara.quinvara.metainfo.xml" >"$PASTA/appstream.log" 2>&1 ||
  falhar "appstreamcli: $(cat "$PASTA/appstream.log")"
grep -q "<release version=\"$versao\"" "$RAIZ/usr/share/metainfo/br.com.quinvara.quinvara.metainfo.xml" ||
  falhar "the AppStream file does not name release $versao"

# The manual pages: read by man without a warning, the server's naming every
# option and command of its --help.
for pagina in man6/quinvara.6.gz man8/quinvara-servidor.8.gz; do
  avisos=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$RAIZ/usr/share/man/$pagina" 2>&1 >/dev/null)
  [ -z "$avisos" ] || falhar "man warns on $pagina: $avisos"
done
SERVIDOR_PACOTE="$RAIZ/usr/bin/quinvara-servidor"
pagina=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$RAIZ/usr/share/man/man8/quinvara-servidor.8.gz" 2>/dev/null)
# The entries of one section of the page: the first word of each item's line,
# and the other spellings after it ("-h, --help").
entradas() {
  awk -v s="$1" '/^[^ ]/ { dentro = ($0 == s); next }
    dentro && /^       [^ ]/ { print $1; for (i = 2; i <= NF && $i ~ /^-/; i++) print $i }' <<<"$pagina"
}
for opcao in $("$SERVIDOR_PACOTE" --help | grep -oE -- '(^| )--[a-z-]+' | sort -u); do
  entradas OPÇÕES | tr -d ',' | grep -qx -- "$opcao" ||
    falhar "the server's manual page has no entry under OPÇÕES for $opcao of its --help"
done
for sub in gerar-demo importar; do
  entradas COMANDOS | grep -qx -- "$sub" || falhar "the server's manual page has no entry under COMANDOS for $sub"
done
for secao in SINAIS ARQUIVOS SAÍDA SIGHUP SIGTERM /var/lib/quinvara-servidor; do
  grep -q -- "$secao" <<<"$pagina" || falhar "the server's manual page says nothing of $secao"
done
[ "$("$SERVIDOR_PACOTE" --version)" = "quinvara-servidor $versao" ] ||
  falhar "quinvara-servidor --version says \"$("$SERVIDOR_PACOTE" --version)\", the package is $versao"

# The units as systemd reads them, naming the unpacked binary in place of /usr/bin's.
mkdir -p "$PASTA/unidades"
for u in quinvara-servidor.socket quinvara-servidor.service; do
  sed "s|/usr/bin/quinvara-servidor|$SERVIDOR_PACOTE|" "$RAIZ/usr/lib/systemd/system/$u" >"$PASTA/unidades/$u"
done
verificacao=$(MANPATH="$RAIZ/usr/share/man" systemd-analyze verify "$PASTA/unidades/quinvara-servidor.socket" \
  "$PASTA/unidades/quinvara-servidor.service" 2>&1) || falhar "systemd-analyze verify: $verificacao"
systemd-analyze security --offline=yes --threshold=5 "$PASTA/unidades/quinvara-servidor.service" >"$PASTA/seguranca.log" 2>&1 ||
  falhar "the packaged service's exposure is above 0.5: $(grep -E '✗|Overall' "$PASTA/seguranca.log")"
grep -o 'Overall exposure level.*' "$PASTA/seguranca.log"

# The maintainer scripts, on the unpacked tree: a first install enables the
# socket; removal masks the units; purge removes links, masks and state.
ligacao="$RAIZ/etc/systemd/system/sockets.target.wants/quinvara-servidor.socket"
# As dpkg runs them: the package and the script named, the root given.
# What the script says goes to $PASTA/dito.
manter() {
  DPKG_ROOT="$RAIZ" DPKG_MAINTSCRIPT_PACKAGE=quinvara-servidor DPKG_MAINTSCRIPT_NAME=$1 \
    sh "$PASTA/controle/$1" "${@:2}" >"$PASTA/dito" 2>&1 || falhar "$1 $* failed: $(cat "$PASTA/dito")"
}
# The root has no /run/systemd/system, as a container or a chroot: the
# socket cannot serve, and postinst says so, in one line.
manter postinst configure ""
[ "$(readlink "$ligacao")" = /usr/lib/systemd/system/quinvara-servidor.socket ] ||
  falhar "postinst did not enable the socket: $(find "$RAIZ/etc" 2>/dev/null)"
[ "$(wc -l <"$PASTA/dito")" -eq 1 ] && grep -q 'systemd is not running.*quinvara-servidor --banco' "$PASTA/dito" ||
  falhar "postinst without systemd did not say in one line how to serve: $(cat "$PASTA/dito")"
mkdir -p "$RAIZ/run/systemd/system"
mkdir -p "$RAIZ/var/lib/private/quinvara-servidor"
ln -s private/quinvara-servidor "$RAIZ/var/lib/quinvara-servidor"
touch "$RAIZ/var/lib/private/quinvara-servidor/quinvara.db"
manter postinst configure "$versao"
[ -L "$ligacao" ] || falhar "an upgrade's postinst lost the socket's link"
[ ! -s "$PASTA/dito" ] || falhar "postinst spoke where systemd runs: $(cat "$PASTA/dito")"
manter prerm remove
manter postrm remove
[ "$(readlink "$RAIZ/etc/systemd/system/quinvara-servidor.socket")" = /dev/null ] || falhar "postrm remove did not mask the socket"
[ -e "$RAIZ/var/lib/private/quinvara-servidor/quinvara.db" ] || falhar "removal (not purge) deleted the store"
manter postrm purge
[ ! -e "$ligacao" ] && [ ! -L "$ligacao" ] || falhar "purge left the socket's link"
[ ! -L "$RAIZ/etc/systemd/system/quinvara-servidor.socket" ] || falhar "purge left the mask"
[ ! -e "$RAIZ/var/lib/private/quinvara-servidor" ] && [ ! -L "$RAIZ/var/lib/quinvara-servidor" ] ||
  falhar "purge left the service's state"

# The packaged server under its unit's own restrictions, from an empty state folder.
if [ "$RESTRINGIR" != - ]; then
  SERVIDOR="$SERVIDOR_PACOTE" bash "$FONTES/tests/server/unidade_restrita.sh" \
    "$RAIZ/usr/lib/systemd/system/quinvara-servidor.service" "$RESTRINGIR" >"$PASTA/restrita.log" 2>&1 ||
    falhar "the packaged service under its unit: $(cat "$PASTA/restrita.log")"
fi

# The packaged client against the packaged server, started as its unit starts
# it (the socket handed in, the store made on first start in an empty state
# folder), run by a player who cannot write the program's folder.
estado="$PASTA/estado"
mkdir -p "$estado/quinvara-servidor"
read -r -a comando <<<"$(sed -n 's/^ExecStart=//p' "$PASTA/unidades/quinvara-servidor.service" | sed "s|%S|$estado|g")"
systemd-socket-activate -l 127.0.0.1:455 -- "${comando[@]}" >"$PASTA/servidor.log" 2>&1 &
PIDS+=($!)

chmod 755 "$PASTA"
jogador_sem_escrita "$RAIZ/usr/bin"
iniciar_x
(cd / && exec "${COMO[@]}" env LC_ALL=C.UTF-8 "$RAIZ/usr/bin/quinvara") >"$PASTA/cliente.log" 2>&1 &
PIDS+=($!)
esperar_janela '^Quinvara  ' >/dev/null || falhar "the packaged client did not show its window: $(cat "$PASTA/cliente.log")"
for _ in $(seq 100); do grep -q '^200 GET /menupc' "$PASTA/servidor.log" && break; sleep 0.05; done
grep -q '^200 GET /menupc' "$PASTA/servidor.log" ||
  falhar "the packaged server never answered the packaged client's contest: $(cat "$PASTA/servidor.log" "$PASTA/cliente.log")"
[ -f "$estado/quinvara-servidor/quinvara.db" ] || falhar "the service made no store in its empty state folder"
sleep 0.3
captura janela
[ "$(janelas_secundarias)" -eq 0 ] || falhar "a message box came up: $(cat "$PASTA/cliente.log")"
[ -f "$HOME/.config/quinvara/cores.bin" ] || falhar "the packaged client made no ~/.config/quinvara/cores.bin"
[ ! -e "$RAIZ/usr/bin/cores.bin" ] || falhar "the packaged client wrote cores.bin into /usr/bin"
echo "PASS"
