// The shops' page in a real browser: a good file, a bad file, a wrong key,
// typed and chosen as a clerk would, and what the page, the store and the
// players' port then show. Run by navegador.sh, which starts the server;
// its one argument is a JSON file of what to publish and what to expect.

import { readFileSync } from "node:fs";
import { Cromo } from "./cromo.mjs";

const caso = JSON.parse(readFileSync(process.argv[2], "utf8"));
const falhas = [];
const conferir = (certo, mensagem) => { if (!certo) falhas.push(mensagem); };

// Clicks "Publicar" and waits for its handler to end: the button goes
// disabled at the click and enabled again once the answer, and after a
// publication the list, are shown.
async function publicar(aba) {
  await aba.avaliar(`window.__fim = new Promise((pronto) => {
    const b = document.getElementById("publicar");
    let desligado = false;
    new MutationObserver(() => {
      if (b.disabled) desligado = true;
      else if (desligado) pronto();
    }).observe(b, { attributes: true, attributeFilter: ["disabled"] });
  }); true`);
  await aba.clicar("#publicar");
  await aba.avaliar(`Promise.race([window.__fim,
    new Promise((_, nao) => setTimeout(() => nao(new Error("a página não respondeu em 30 s")), 30000))])`);
  return aba.avaliar(`({
    estado: document.getElementById("estado").textContent,
    classe: document.getElementById("estado").className,
    resposta: document.getElementById("resposta").textContent,
    contagem: document.getElementById("contagem").textContent,
    boloes: [...document.querySelectorAll("#boloes tr")].map((tr) => tr.firstChild.textContent),
  })`);
}

// The shop's pools as the store has them now, through the same path.
async function publicados(chave) {
  const r = await fetch(`${caso.pagina}lotericas/${caso.loterica}/boloes`, {
    headers: { Authorization: `Bearer ${chave}` } });
  return r.text();
}

// Waits, for at most `prazo` ms, until the players' answer satisfies `condicao`.
async function jogadoresAte(condicao, prazo) {
  const fim = Date.now() + prazo;
  let texto = "";
  while (Date.now() < fim) {
    texto = await (await fetch(caso.jogadores + caso.pedidoDosJogadores)).text();
    if (condicao(texto)) return { ok: true, texto };
    await new Promise((r) => setTimeout(r, 50));
  }
  return { ok: false, texto };
}

const cromo = await Cromo.abrir();
try {
  const aba = await cromo.aba();
  await aba.preparar();
  await aba.ir(caso.pagina);
  // Without its script the page does nothing: no use going on.
  if (await aba.avaliar(`document.documentElement.dataset.pronta`) !== "1")
    throw new Error("o script da página não rodou sob a sua política de segurança");

  // A good file.
  await aba.digitar("#loterica", caso.loterica);
  await aba.digitar("#chave", caso.chave);
  await aba.escolherArquivo("#arquivo", caso.bom.arquivo);
  const bom = await publicar(aba);
  conferir(bom.classe === "certo", `arquivo bom: a página diz "${bom.estado}" (${bom.resposta})`);
  conferir(bom.resposta === caso.bom.resposta, `arquivo bom: resposta "${bom.resposta}" em vez de "${caso.bom.resposta}"`);
  conferir(JSON.stringify(bom.boloes) === JSON.stringify(caso.bom.boloes),
    `arquivo bom: a lista mostra ${JSON.stringify(bom.boloes)} em vez de ${JSON.stringify(caso.bom.boloes)}`);
  conferir(bom.contagem === caso.bom.contagem, `arquivo bom: "${bom.contagem}" em vez de "${caso.bom.contagem}"`);
  const servidos = await jogadoresAte((t) => caso.bom.nosJogadores.every((x) => t.includes(x)), 2000);
  conferir(servidos.ok, `arquivo bom: a porta dos jogadores não o serve em 2 s:\n${servidos.texto}`);
  const depoisDoBom = await publicados(caso.chave);

  // A bad file: its reasons by line, and nothing changed.
  await aba.escolherArquivo("#arquivo", caso.ruim.arquivo);
  const ruim = await publicar(aba);
  conferir(ruim.classe === "erro", `arquivo ruim: a página diz "${ruim.estado}"`);
  conferir(ruim.estado.includes("nada foi publicado"), `arquivo ruim: "${ruim.estado}"`);
  conferir(ruim.resposta === caso.ruim.resposta, `arquivo ruim: resposta\n${ruim.resposta}\nem vez de\n${caso.ruim.resposta}`);
  conferir(JSON.stringify(ruim.boloes) === JSON.stringify(caso.bom.boloes), "arquivo ruim: a lista da página mudou");
  conferir(await publicados(caso.chave) === depoisDoBom, "arquivo ruim: o banco mudou");

  // A wrong key: the same file that was good, refused.
  await aba.digitar("#chave", caso.chaveErrada);
  await aba.escolherArquivo("#arquivo", caso.outroBom);
  const errada = await publicar(aba);
  conferir(errada.classe === "erro", `chave errada: a página diz "${errada.estado}"`);
  conferir(errada.estado === "O código da lotérica e a chave não conferem.", `chave errada: "${errada.estado}"`);
  conferir(await publicados(caso.chave) === depoisDoBom, "chave errada: o banco mudou");

  // Nothing reached elsewhere, the key only in its header, no cookie, and
  // nothing the policy had to stop.
  const externos = aba.pedidos.filter((p) => p.url && !p.url.startsWith(caso.pagina));
  conferir(externos.length === 0, `pedidos a outro lugar: ${JSON.stringify(externos.map((p) => p.url))}`);
  const puts = aba.pedidos.filter((p) => p.metodo === "PUT");
  conferir(puts.length === 3, `${puts.length} PUT em vez de 3`);
  for (const p of puts) {
    const h = Object.fromEntries(Object.entries(p.naRede || {}).map(([k, v]) => [k.toLowerCase(), v]));
    conferir(/^Bearer \S+$/.test(h.authorization || ""), `PUT sem a chave no cabeçalho: ${JSON.stringify(h)}`);
    conferir(h["content-length"] !== undefined && h["transfer-encoding"] === undefined,
      `PUT sem Content-Length: ${JSON.stringify(h)}`);
  }
  for (const chave of [caso.chave, caso.chaveErrada])
    conferir(!aba.pedidos.some((p) => (p.url || "").includes(chave)), "a chave foi parar num endereço");
  conferir((await aba.cookies()).length === 0, "a página deixou cookies");
  // The browser notes each refused answer (401, 422) as a network error; anything else is a fault.
  const avisos = aba.avisos.filter((a) => !(a.fonte === "network" && /status of (401|422)/.test(a.texto)));
  conferir(avisos.length === 0, `avisos do navegador: ${JSON.stringify(avisos)}`);
} finally {
  await cromo.fechar();
}

if (falhas.length) {
  for (const f of falhas) console.error(`FAIL: ${f}`);
  process.exit(1);
}
console.log("a página publicou o arquivo bom, recusou o ruim e a chave errada");
