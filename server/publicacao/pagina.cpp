#include "server/publicacao/pagina.h"

namespace servidor {

std::string_view paginaHtml()
{
    return R"html(<!doctype html>
<html lang="pt-BR">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Quinvara · publicar bolões</title>
<link rel="stylesheet" href="/publicar.css">
<script src="/publicar.js" defer></script>
</head>
<body>
<main>
<h1>Publicar os bolões da lotérica</h1>
<p>Envie o arquivo CSV com <strong>todos</strong> os bolões da lotérica no concurso atual: ele
substitui os que estão publicados (o que não estiver no arquivo sai da pesquisa). Um arquivo com
algum erro não muda nada, e os motivos aparecem abaixo, linha a linha.</p>
<form id="formulario" autocomplete="off">
<label for="loterica">Código da lotérica</label>
<input id="loterica" maxlength="64" required spellcheck="false" autocomplete="off">
<label for="chave">Chave</label>
<input id="chave" type="password" maxlength="256" required spellcheck="false" autocomplete="off">
<label for="arquivo">Arquivo CSV dos bolões</label>
<input id="arquivo" type="file" accept=".csv,text/csv,text/plain" required>
<div class="botoes">
<button id="publicar" type="submit">Publicar</button>
<button id="ver" type="button">Ver os bolões publicados</button>
</div>
</form>
<section>
<h2>Resposta do servidor</h2>
<p id="estado" role="status">Nada enviado ainda.</p>
<pre id="resposta"></pre>
</section>
<section>
<h2>Bolões publicados</h2>
<p id="contagem"></p>
<table>
<thead><tr><th>Bolão</th><th>Cota (R$)</th><th>Cotas</th><th>À venda</th><th>Jogos 1 a 14</th></tr></thead>
<tbody id="boloes"></tbody>
</table>
</section>
<p class="nota">Formato do arquivo: cabeçalho
<code>codigo_loterica;codigo_bolao;preco_cota;cotas;cotas_disponiveis;j1;…;j14</code>, campos separados
por <code>;</code>, uma linha por bolão, só os da sua lotérica. A chave é dada pelo operador do
servidor; ela não fica guardada nesta página nem no navegador.</p>
</main>
</body>
</html>
)html";
}

std::string_view paginaScript()
{
    return R"js("use strict";
(function () {
  const $ = (id) => document.getElementById(id);

  function caminho() {
    return "/lotericas/" + encodeURIComponent($("loterica").value.trim()) + "/boloes";
  }

  function autorizacao() {
    return { "Authorization": "Bearer " + $("chave").value.trim() };
  }

  function mostrar(estado, texto, classe) {
    $("estado").textContent = estado;
    $("estado").className = classe;
    $("resposta").textContent = texto;
  }

  function explicar(r) {
    switch (r.status) {
      case 200: return "Publicado.";
      case 401: return "O código da lotérica e a chave não conferem.";
      case 413: return "O arquivo passa de 16 MiB; nada foi publicado.";
      case 422: return "Arquivo recusado; nada foi publicado. Os motivos, linha a linha:";
      case 429: return "Tentativas erradas demais: espere " + (r.headers.get("Retry-After") || "alguns") +
        " s antes de tentar de novo.";
      case 503: return "O servidor está ocupado; nada foi publicado. Tente de novo em instantes.";
      default: return "O servidor recusou o pedido (" + r.status + ").";
    }
  }

  function celula(linha, texto) {
    const td = document.createElement("td");
    td.textContent = texto;
    linha.appendChild(td);
  }

  // The shop's pools in the import format, as the listener gives them.
  function preencher(csv) {
    const corpo = $("boloes");
    corpo.replaceChildren();
    const linhas = csv.split(/\r?\n/).filter((l) => l.trim() !== "");
    if (linhas.length === 0) {
      $("contagem").textContent = "";
      return;
    }
    const nomes = linhas[0].replace(/^\uFEFF/, "").split(";").map((n) => n.trim());
    const onde = (n) => nomes.indexOf(n);
    for (const l of linhas.slice(1)) {
      const c = l.split(";");
      const tr = document.createElement("tr");
      celula(tr, onde("codigo_bolao") >= 0 ? c[onde("codigo_bolao")] : "");
      celula(tr, c[onde("preco_cota")]);
      celula(tr, c[onde("cotas")]);
      celula(tr, c[onde("cotas_disponiveis")]);
      const jogos = [];
      for (let j = 1; j <= 14; ++j) jogos.push(c[onde("j" + j)]);
      celula(tr, jogos.join(" "));
      corpo.appendChild(tr);
    }
    const n = linhas.length - 1;
    $("contagem").textContent = n === 1 ? "1 bolão publicado." : n + " bolões publicados.";
  }

  async function listar() {
    const r = await fetch(caminho(), { headers: autorizacao(), cache: "no-store", credentials: "omit" });
    const texto = await r.text();
    if (r.ok) preencher(texto);
    return r;
  }

  async function publicar(evento) {
    evento.preventDefault();
    const arquivo = $("arquivo").files[0];
    if (!arquivo) {
      mostrar("Escolha o arquivo CSV dos bolões.", "", "erro");
      return;
    }
    $("publicar").disabled = true;
    mostrar("Enviando…", "", "");
    try {
      const cabecalhos = autorizacao();
      cabecalhos["Content-Type"] = "text/csv; charset=utf-8";
      const r = await fetch(caminho(), {
        method: "PUT", headers: cabecalhos, body: arquivo, cache: "no-store", credentials: "omit" });
      const texto = await r.text();
      mostrar(explicar(r), texto, r.ok ? "certo" : "erro");
      if (r.ok) await listar();
    } catch (e) {
      mostrar("Não foi possível falar com o servidor.", String(e), "erro");
    } finally {
      $("publicar").disabled = false;
    }
  }

  async function ver() {
    try {
      const r = await listar();
      if (!r.ok) mostrar(explicar(r), "", "erro");
    } catch (e) {
      mostrar("Não foi possível falar com o servidor.", String(e), "erro");
    }
  }

  $("formulario").addEventListener("submit", publicar);
  $("ver").addEventListener("click", ver);
  document.documentElement.dataset.pronta = "1";
})();
)js";
}

std::string_view paginaEstilo()
{
    return R"css(body { font-family: "Liberation Sans", "DejaVu Sans", sans-serif; margin: 0; background: #f4f4f4; color: #111; }
main { max-width: 52rem; margin: 0 auto; padding: 1rem 1.5rem 2rem; background: #fff; }
h1 { font-size: 1.5rem; }
h2 { font-size: 1.15rem; margin-top: 1.5rem; }
form { display: grid; grid-template-columns: max-content 1fr; gap: 0.5rem 1rem; align-items: center; }
.botoes { grid-column: 1 / 3; display: flex; gap: 1rem; }
button { font-size: 1rem; padding: 0.4rem 1.2rem; }
#estado.certo { color: #0a5c0a; font-weight: bold; }
#estado.erro { color: #a00000; font-weight: bold; }
pre { background: #f0f0f0; padding: 0.5rem; white-space: pre-wrap; overflow-wrap: anywhere; }
table { border-collapse: collapse; width: 100%; font-size: 0.9rem; }
th, td { border: 1px solid #ccc; padding: 0.2rem 0.4rem; text-align: left; }
.nota { font-size: 0.85rem; color: #444; }
)css";
}

}  // namespace servidor
