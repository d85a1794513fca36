#!/usr/bin/python3
# The web page in headless Chromium (bench/run runs it): the processor time the browser
# takes while a lesson waits for a key, against the same page with no lesson running, and
# how responsive the page stays while a lesson computes without waiting (the longest gap
# between two animation frames, and the frames drawn a second). Prints the figures.
#   bench/web_page.py SITE      (SITE: build-web/)
import functools
import os
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
import page_browser  # noqa: E402

SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', 'build-web'))
reason = page_browser.missing(SITE)
if reason:
    print(f'web page in Chromium: not measured: {reason}')
    sys.exit(0)
from selenium.webdriver.common.by import By  # noqa: E402

TICKS = os.sysconf('SC_CLK_TCK')


def descendants(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open(f'/proc/{entry}/stat') as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    out, todo = [], [pid]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def cpu_seconds(pids):
    total = 0
    for p in pids:
        try:
            with open(f'/proc/{p}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / TICKS


def cpu_over(driver, seconds):
    pids = descendants(driver.service.process.pid)
    before = cpu_seconds(pids)
    time.sleep(seconds)
    return (cpu_seconds(pids) - before) / seconds


work = tempfile.mkdtemp(prefix='qz-web-bench.')
server, base = page_browser.serve(SITE)
driver = page_browser.start_chromium(work)
js = functools.partial(page_browser.js, driver)
wait_for = functools.partial(page_browser.wait_for, driver)
try:
    idle = {}
    for lesson in ('demo', 'turtle'):
        driver.get(base + f'index.html?lesson=examples/{lesson}.txt')
        wait_for("window.qz && qz.sleeping === 'key'", f'the {lesson} lesson to wait for a key')
        time.sleep(2)
        wakes = js('qz.wakes')
        idle[lesson] = (cpu_over(driver, 5), js('qz.wakes') - wakes)

    busy = os.path.join(work, 'busy.txt')
    with open(busy, 'w') as f:
        f.write('T:counting\n*l C:i=i+1\nJ:l\n')
    picker = driver.find_element(By.ID, 'picker')
    driver.execute_script('arguments[0].hidden = false;', picker)
    picker.send_keys(busy)
    wait_for("qz.state === 'running' && qz.turns > 0", 'the busy lesson')
    frames = driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        const start = performance.now();
        let last = start, longest = 0, frames = 0;
        function frame(t) {
          longest = Math.max(longest, t - last);
          last = t;
          frames++;
          if (t - start < 3000) requestAnimationFrame(frame);
          else done({longest, frames, seconds: (t - start) / 1000, turns: qz.turns});
        }
        requestAnimationFrame(frame);''')
    js('qz.stop()')
    wait_for("qz.state === 'ended'", 'the busy lesson to stop')
    driver.get(base + 'index.html')
    wait_for('window.qz', 'the page')
    time.sleep(2)
    blank = cpu_over(driver, 5)
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

print('web page in headless Chromium:')
print(f'  processor time, the page with no lesson {blank * 1000:7.1f} ms a second')
for lesson, what in (('demo', 'text, the cursor blinking'), ('turtle', 'graphics')):
    cpu, woken = idle[lesson]
    print(f'  processor time, a lesson waiting for a key ({what}) {cpu * 1000:7.1f} ms a second'
          f' (the run woken {woken} times in 5 s; goal 0)')
print(f'  a lesson computing without waiting: longest gap between frames'
      f' {frames["longest"]:6.1f} ms, {frames["frames"] / frames["seconds"]:5.1f} frames a second,'
      f' {frames["turns"]} turns')
