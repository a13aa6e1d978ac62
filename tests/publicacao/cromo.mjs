// Debian's Chromium, headless, driven over the DevTools protocol on the pipe
// it opens with --remote-debugging-pipe (it reads commands on fd 3 and
// writes answers and events on fd 4, each a JSON text ended by a NUL byte).
// No package is needed: Node's own child_process is enough.

import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export class Cromo {
  static async abrir() {
    const perfil = mkdtempSync(join(tmpdir(), "quinvara-cromo-"));
    const opcoes = [
      "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-default-apps", "--disable-extensions",
      "--remote-debugging-pipe", `--user-data-dir=${perfil}`, "about:blank",
    ];
    // Its sandbox needs a user namespace of its own, which root is not given.
    if (process.getuid() === 0) opcoes.unshift("--no-sandbox");
    // A group of its own, so that its helpers (zygote, renderers, crash
    // handler) can be ended with it.
    const processo = spawn(process.env.CROMO || "chromium", opcoes, {
      stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"], detached: true,
    });
    const c = new Cromo(processo, perfil);
    await c.mandar("Target.setDiscoverTargets", { discover: false });
    return c;
  }

  constructor(processo, perfil) {
    this.processo = processo;
    this.perfil = perfil;
    this.proximo = 1;
    this.esperando = new Map();
    this.ouvintes = [];
    this.erros = "";
    this.saiu = null;
    let resto = Buffer.alloc(0);
    processo.stdio[4].on("data", (bloco) => {
      resto = Buffer.concat([resto, bloco]);
      for (let fim; (fim = resto.indexOf(0)) >= 0;) {
        const mensagem = JSON.parse(resto.subarray(0, fim).toString("utf8"));
        resto = resto.subarray(fim + 1);
        this.receber(mensagem);
      }
    });
    processo.stdio[2].on("data", (b) => { this.erros = (this.erros + b.toString()).slice(-8000); });
    processo.on("exit", (codigo, sinal) => {
      this.saiu = `chromium saiu (${codigo ?? sinal}):\n${this.erros}`;
      for (const { falhar } of this.esperando.values()) falhar(new Error(this.saiu));
      this.esperando.clear();
    });
  }

  receber(m) {
    if (m.id !== undefined) {
      const espera = this.esperando.get(m.id);
      this.esperando.delete(m.id);
      if (!espera) return;
      if (m.error) espera.falhar(new Error(`${espera.metodo}: ${m.error.message}`));
      else espera.cumprir(m.result);
      return;
    }
    for (const ouvinte of this.ouvintes) ouvinte(m);
  }

  mandar(metodo, params = {}, sessionId) {
    if (this.saiu) return Promise.reject(new Error(this.saiu));
    const id = this.proximo++;
    const mensagem = { id, method: metodo, params };
    if (sessionId) mensagem.sessionId = sessionId;
    return new Promise((cumprir, falhar) => {
      this.esperando.set(id, { cumprir, falhar, metodo });
      this.processo.stdio[3].write(JSON.stringify(mensagem) + "\0");
    });
  }

  // The next event of that name (of that session) for which `condicao` holds.
  evento(metodo, sessionId, condicao = () => true) {
    return new Promise((cumprir) => {
      const ouvinte = (m) => {
        if (m.method === metodo && m.sessionId === sessionId && condicao(m.params)) {
          this.ouvintes.splice(this.ouvintes.indexOf(ouvinte), 1);
          cumprir(m.params);
        }
      };
      this.ouvintes.push(ouvinte);
    });
  }

  ouvir(ouvinte) { this.ouvintes.push(ouvinte); }

  async aba() {
    const { targetId } = await this.mandar("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.mandar("Target.attachToTarget", { targetId, flatten: true });
    return new Aba(this, sessionId);
  }

  async fechar() {
    try {
      await Promise.race([this.mandar("Browser.close"), new Promise((r) => setTimeout(r, 5000))]);
    } catch { /* already gone */ }
    if (!this.saiu) this.processo.kill("SIGKILL");
    await new Promise((r) => (this.saiu ? r() : this.processo.on("exit", r)));
    try {
      process.kill(-this.processo.pid, "SIGKILL");
    } catch { /* the whole group is gone already */ }
    rmSync(this.perfil, { recursive: true, force: true, maxRetries: 20, retryDelay: 50 });
  }
}

// One page, as a user works it: clicks where the control is drawn, keys typed.
export class Aba {
  constructor(cromo, sessionId) {
    this.cromo = cromo;
    this.sessao = sessionId;
    this.pedidos = [];
    this.avisos = [];
    const pedido = (id) => {
      let p = this.pedidos.find((x) => x.id === id);
      if (!p) this.pedidos.push((p = { id }));
      return p;
    };
    cromo.ouvir((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Network.requestWillBeSent") {
        Object.assign(pedido(m.params.requestId), { url: m.params.request.url, metodo: m.params.request.method });
      } else if (m.method === "Network.requestWillBeSentExtraInfo") {
        // The headers as they went on the wire, Content-Length included.
        pedido(m.params.requestId).naRede = m.params.headers;
      } else if (m.method === "Network.responseReceived") {
        pedido(m.params.requestId).status = m.params.response.status;
      } else if (m.method === "Log.entryAdded") {
        this.avisos.push({ fonte: m.params.entry.source, texto: `${m.params.entry.level}: ${m.params.entry.text}` });
      } else if (m.method === "Runtime.consoleAPICalled") {
        this.avisos.push({ fonte: "console", texto: `${m.params.type}: ${m.params.args.map((a) => a.value).join(" ")}` });
      } else if (m.method === "Runtime.exceptionThrown") {
        const d = m.params.exceptionDetails;
        this.avisos.push({ fonte: "exceção", texto: d.exception?.description ?? d.text });
      }
    });
  }

  mandar(metodo, params) { return this.cromo.mandar(metodo, params, this.sessao); }

  async preparar() {
    for (const d of ["Page", "Runtime", "Network", "Log", "DOM"]) await this.mandar(`${d}.enable`);
  }

  async ir(url) {
    const carregou = this.cromo.evento("Page.loadEventFired", this.sessao);
    const { errorText } = await this.mandar("Page.navigate", { url });
    if (errorText) throw new Error(`${url}: ${errorText}`);
    await carregou;
  }

  async avaliar(expressao) {
    const r = await this.mandar("Runtime.evaluate", { expression: expressao, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expressao}: ${r.exceptionDetails.exception?.description}`);
    return r.result.value;
  }

  async no(seletor) {
    const { root } = await this.mandar("DOM.getDocument", { depth: 0 });
    const { nodeId } = await this.mandar("DOM.querySelector", { nodeId: root.nodeId, selector: seletor });
    if (!nodeId) throw new Error(`nada na página responde a ${seletor}`);
    return nodeId;
  }

  async clicar(seletor) {
    const nodeId = await this.no(seletor);
    await this.mandar("DOM.scrollIntoViewIfNeeded", { nodeId });
    const { model } = await this.mandar("DOM.getBoxModel", { nodeId });
    const [x1, y1, , , x3, y3] = model.content;
    const x = (x1 + x3) / 2;
    const y = (y1 + y3) / 2;
    await this.mandar("Input.dispatchMouseEvent", { type: "mouseMoved", x, y });
    await this.mandar("Input.dispatchMouseEvent", { type: "mousePressed", x, y, button: "left", clickCount: 1 });
    await this.mandar("Input.dispatchMouseEvent", { type: "mouseReleased", x, y, button: "left", clickCount: 1 });
  }

  async digitar(seletor, texto) {
    await this.clicar(seletor);
    await this.avaliar(`document.querySelector(${JSON.stringify(seletor)}).select()`);
    await this.mandar("Input.insertText", { text: texto });
  }

  // What the file chooser would give: the browser reads the file itself.
  async escolherArquivo(seletor, caminho) {
    await this.mandar("DOM.setFileInputFiles", { nodeId: await this.no(seletor), files: [caminho] });
  }

  async cookies() {
    return (await this.mandar("Network.getCookies")).cookies;
  }
}
