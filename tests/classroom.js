// Roda os casos exportados para o GitHub Classroom como os dois corretores dele os rodam e
// comparam, pelo que a documentacao e o codigo de cada um dizem: o autograding.json pelo
// corretor antigo (education/autograding) e o workflow pelo de entrada e saida
// (classroom-resources/autograding-io-grader). Escreve uma linha JSON por caso.
// O setup, que compila o fonte do aluno, fica de fora: o programa ja vem construido na
// pasta, com o nome que os comandos chamam.
// Uso: node classroom.js autograding.json classroom.yml PASTA_DO_PROGRAMA
'use strict';
const {spawn, execSync} = require('child_process');
const fs = require('fs');

const [arquivoJson, arquivoWorkflow, pasta] = process.argv.slice(2);

// Os dois corretores rodam o comando so com o PATH e o HOME de quem os chama.
const ambiente = {PATH: process.env.PATH, HOME: process.env.HOME};

function relata(corretor, nome, passou, motivo) {
  process.stdout.write(JSON.stringify({corretor, nome, passou, motivo}) + '\n');
}

// O corretor antigo: o comando pelo shell, a entrada escrita e a entrada padrao fechada so
// quando ha entrada; a saida, juntada pedaco a pedaco como texto, sem CR LF e aparada.
function rodaAntigo(teste) {
  return new Promise((resolve) => {
    const filho = spawn(teste.run, {cwd: pasta, shell: true, env: ambiente});
    let saida = '';
    filho.stdout.on('data', (pedaco) => {
      saida += pedaco;
    });
    if (teste.input && teste.input !== '') {
      filho.stdin.write(teste.input);
      filho.stdin.end();
    }
    const limite = setTimeout(() => filho.kill('SIGKILL'), (teste.timeout || 1) * 60000);
    filho.on('exit', (codigo) => {
      clearTimeout(limite);
      if (codigo !== 0) {
        resolve({passou: false, motivo: `saiu com ${codigo}`});
        return;
      }
      const normaliza = (t) => t.replace(/\r\n/gi, '\n').trim();
      const obtida = normaliza(saida);
      const esperada = normaliza(teste.output || '');
      let passou;
      if (teste.comparison === 'exact') {
        passou = obtida === esperada;
      } else if (teste.comparison === 'regex') {
        passou = obtida.match(new RegExp(teste.output || '')) !== null;
      } else {
        passou = obtida.includes(esperada);
      }
      resolve({passou, motivo: passou ? '' : `obtida: ${JSON.stringify(obtida)}`});
    });
  });
}

// O corretor de entrada e saida: as entradas do passo aparadas, o comando por execSync com a
// entrada, a saida como texto aparada; um status que nao e 0 e erro.
function rodaNovo(passo) {
  const entrada = (passo['input'] || '').trim();
  const esperada = (passo['expected-output'] || '').trim();
  const metodo = (passo['comparison-method'] || '').trim();
  if (!['exact', 'contains', 'regex'].includes(metodo)) {
    return {passou: false, motivo: `comparacao invalida: ${metodo}`};
  }
  let obtida;
  try {
    obtida = execSync(passo['command'].trim(), {
      cwd: pasta,
      input: entrada,
      timeout: parseFloat(passo['timeout'] || 10) * 60000,
      env: ambiente,
      stdio: ['pipe', 'pipe', 'ignore'],
    })
        .toString()
        .trim();
  } catch (e) {
    return {passou: false, motivo: e.message};
  }
  let passou;
  if (metodo === 'exact') {
    passou = obtida === esperada;
  } else if (metodo === 'contains') {
    passou = obtida.includes(esperada);
  } else {
    passou = new RegExp(esperada).test(obtida);
  }
  return {passou, motivo: passou ? '' : `obtida: ${JSON.stringify(obtida)}`};
}

// Os passos do workflow, no formato que a exportacao escreve: um "- name:" abre o passo, e
// os valores do "with:" sao cadeias do JSON ou palavras soltas.
function passosDoWorkflow(texto) {
  const passos = [];
  let passo = null;
  let noWith = false;
  for (const linha of texto.split('\n')) {
    if (linha.startsWith('    - name: ')) {
      passo = {with: {}};
      passos.push(passo);
      noWith = false;
      continue;
    }
    if (passo === null) {
      continue;
    }
    const campo = linha.match(/^ {6}([a-z-]+):(.*)$/);
    if (campo) {
      noWith = campo[1] === 'with';
      if (!noWith) {
        passo[campo[1]] = campo[2].trim();
      }
      continue;
    }
    const valor = linha.match(/^ {8}([a-zA-Z0-9_-]+): (.*)$/);
    if (valor && noWith) {
      const bruto = valor[2];
      passo.with[valor[1]] = bruto.startsWith('"') ? JSON.parse(bruto) : bruto;
    }
  }
  return passos;
}

async function principal() {
  const testes = JSON.parse(fs.readFileSync(arquivoJson, 'utf8')).tests;
  for (const teste of testes) {
    const r = await rodaAntigo(teste);
    relata('autograding', teste.name, r.passou, r.motivo);
  }
  for (const passo of passosDoWorkflow(fs.readFileSync(arquivoWorkflow, 'utf8'))) {
    if (passo.uses !== 'classroom-resources/autograding-io-grader@v1') {
      continue;
    }
    const r = rodaNovo(passo.with);
    relata('io-grader', passo.with['test-name'], r.passou, r.motivo);
  }
}

principal();
