// Runs a plain-text lesson in the browser build of qz under Node, as the page runs it (the
// same module, sleeping and waking the same way, the screen drawn into nothing), and
// prints the seconds the run took (wall clock, then processor time) on the last line of
// standard output, after what the lesson wrote on DOS standard output.
//   node --no-experimental-fetch bench/web_run.js build-web/qz.js LESSON.txt
"use strict";
const fs = require("fs");
const path = require("path");

async function main() {
  const [qzJs, lessonPath] = process.argv.slice(2);
  if (!qzJs || !lessonPath) {
    console.error("usage: node bench/web_run.js build-web/qz.js LESSON.txt");
    process.exit(2);
  }
  const createQz = require(path.resolve(qzJs));
  let sleep = null;
  let frontEnd = 0;
  let done;
  const ended = new Promise((resolve) => { done = resolve; });
  const stats = { turns: 0, waits: 0, pictures: 0 };
  const module = await createQz({
    noInitialRun: true,
    print: (t) => process.stdout.write(t + "\n"),
    printErr: (t) => process.stderr.write(t + "\n"),
    qzPage: {
      sleep(ms, why, wakeUp) {
        // No keys come here: a wait for a key without a deadline ends the run.
        if (why === 0) stats.turns++; else stats.waits++;
        if (ms < 0) {
          sleep = wakeUp;
          setImmediate(() => module._qz_web_stop(frontEnd));
          setImmediate(() => wakeUp(0));
        } else if (ms === 0) {
          setImmediate(() => wakeUp(1));
        } else {
          setTimeout(() => wakeUp(1), ms);
        }
      },
      picture() { stats.pictures++; },
      cursor() {},
      tone() {},
      message: (t) => process.stdout.write(t),
      started(fe) { frontEnd = fe; },
      ended() { done(); },
    },
  });
  module.FS.mkdir("/c");
  module.FS.writeFile("/c/lesson.txt", fs.readFileSync(lessonPath));
  module.FS.chdir("/c");
  const t0 = process.hrtime.bigint();
  const cpu0 = process.cpuUsage();
  module.callMain(["--plain", "lesson.txt"]);
  await ended;
  const seconds = Number(process.hrtime.bigint() - t0) / 1e9;
  const cpu = process.cpuUsage(cpu0);
  const cpuSeconds = (cpu.user + cpu.system) / 1e6;
  console.error(`web_run: ${seconds.toFixed(4)} s, ${cpuSeconds.toFixed(4)} s processor time,` +
                ` ${stats.turns} turns, ${stats.waits} waits, ${stats.pictures} pictures`);
  console.log(`${seconds.toFixed(4)} ${cpuSeconds.toFixed(4)}`);
  void sleep;
}

main();
