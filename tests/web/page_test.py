#!/usr/bin/python3
# The web page (make web) under headless Chromium, served by Python's http.server: the demo
# lesson answered with keys shows the picture of the same run headless, pixel for pixel,
# sounds its tune, and its record file downloads with the same bytes (alone and in the
# zip); the turtle
# lesson draws the headless run's picture, and while it waits for a key the run sleeps
# (nothing wakes it); a lesson that computes forever leaves the page responsive and ends
# with Ctrl-C or the Stop button; machine code is skipped with a notice.
#   tests/web/page_test.py QZ SITE    (QZ: the native qz; SITE: build-web/)
# Exits 0 on success, 1 on failure, 77 (with the reason) when it cannot run here.
import base64
import functools
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, '..', '..', 'examples')
sys.path.insert(0, os.path.join(HERE, '..', 'shell', 'lib'))
from check_png import read_png  # noqa: E402
import page_browser  # noqa: E402

SKIP = 77


def skip(reason):
    print(f'SKIP: {reason}', file=sys.stderr)
    sys.exit(SKIP)


if len(sys.argv) != 3:
    print('usage: page_test.py QZ SITE', file=sys.stderr)
    sys.exit(2)
QZ, SITE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
reason = page_browser.missing(SITE)
if reason:
    skip(reason)
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f'FAIL: {what}', file=sys.stderr)


work = tempfile.mkdtemp(prefix='qz-web-test.')
downloads = os.path.join(work, 'downloads')
os.mkdir(downloads)


def headless(name, lesson, keys):
    """Runs `lesson` headless in a folder of its own: its PNG picture and that folder."""
    folder = os.path.join(work, name)
    os.mkdir(folder)
    subprocess.run([QZ, '--headless', '--plain', '--keys', keys, '--png', 'screen.png',
                    os.path.abspath(lesson)], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    w, h, bpp, rows = read_png(os.path.join(folder, 'screen.png'))
    rgba = bytearray()
    for row in rows:
        for x in range(w):
            rgba += row[x * bpp:x * bpp + 3] + b'\xff'
    return (w, h, bytes(rgba)), folder


server, base = page_browser.serve(SITE)
try:
    driver = page_browser.start_chromium(work, downloads)
except Exception as e:  # a browser that cannot start here is no fault of the page
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
    skip(f'headless Chromium does not start: {str(e).splitlines()[0]}')
js = functools.partial(page_browser.js, driver)
wait_for = functools.partial(page_browser.wait_for, driver)


def type_keys(keys):
    """Types each key when the lesson waits for it: (keys, what the run then sleeps for)."""
    for key, then in keys:
        before = js('qz.keyWaits + qz.waits')
        ActionChains(driver).send_keys(key).perform()
        if then == 'ended':
            wait_for("qz.state === 'ended'", f'the end after {key!r}')
        else:
            wait_for(f"qz.keyWaits + qz.waits > {before} && qz.sleeping === '{then}'",
                     f'a {then} after {key!r}')


def page_picture():
    p = js('qz.picture()')
    return p['width'], p['height'], base64.b64decode(p['rgba'])


def same_picture(got, expected, what):
    if got[:2] != expected[:2]:
        check(False, f'{what}: the page shows {got[0]}x{got[1]}, headless {expected[0]}x{expected[1]}')
        return
    differ = sum(1 for i in range(0, len(got[2]), 4) if got[2][i:i + 4] != expected[2][i:i + 4])
    check(differ == 0, f'{what}: {differ} pixels differ from the headless picture')


def open_page(query):
    driver.get(base + 'index.html' + query)
    wait_for("window.qz && qz.state === 'running'", 'the lesson to start')
    driver.find_element(By.ID, 'screen').click()


def downloaded(pattern_start, suffix):
    end = time.monotonic() + 60
    while time.monotonic() < end:
        for f in os.listdir(downloads):
            if f.startswith(pattern_start) and f.endswith(suffix):
                return os.path.join(downloads, f)
        time.sleep(0.1)
    raise AssertionError(f'no download {pattern_start}...{suffix}: {os.listdir(downloads)}')


def pick_files(*paths):
    picker = driver.find_element(By.ID, 'picker')
    driver.execute_script('arguments[0].hidden = false;', picker)
    picker.send_keys('\n'.join(paths))
    wait_for("qz.state === 'running'", 'the picked lesson to start')
    driver.find_element(By.ID, 'screen').click()


try:
    # The demo, answered as scripts/run-demo answers it: a wrong answer, a right one, a slip.
    demo_picture, demo_dir = headless('demo', os.path.join(EXAMPLES, 'demo.txt'),
                                      '41{Enter}42{Enter}Jupitar{Enter}{wait 20}x')
    open_page('?lesson=examples/demo.txt')
    wait_for("qz.sleeping === 'key'", 'the first question')
    type_keys([('4', 'key'), ('1', 'key'), (Keys.ENTER, 'key'), ('4', 'key'), ('2', 'key'),
               (Keys.ENTER, 'key')] + [(c, 'key') for c in 'Jupitar'] +
              [(Keys.ENTER, 'wait'), ('x', 'ended')])
    same_picture(page_picture(), demo_picture, 'the demo')
    # The right answer's tune went to the page's sound (two notes).
    check(js('qz.tones') >= 2, f'the speaker began {js("qz.tones")} tones, not the two of the tune')
    record = open(os.path.join(demo_dir, 'k.rec'), 'rb').read()
    check('k.rec' in js('qz.written()'), f'k.rec is not among the files written: {js("qz.written()")}')
    driver.find_element(By.CSS_SELECTOR, '#file-list a[data-name="k.rec"]').click()
    got = open(downloaded('k', '.rec'), 'rb').read()
    check(got == record, f'the downloaded k.rec is {got!r}, headless {record!r}')
    driver.find_element(By.ID, 'zip').click()
    with zipfile.ZipFile(downloaded('qz-files-', '.zip')) as z:
        check(z.testzip() is None, 'the zip is damaged')
        check(z.read('k.rec') == record, 'k.rec in the zip differs')

    # The turtle picture; while its last question waits, nothing runs.
    turtle_picture, _ = headless('turtle', os.path.join(EXAMPLES, 'turtle.txt'), '{Enter}')
    open_page('?lesson=examples/turtle.txt')
    wait_for("qz.sleeping === 'key'", 'the turtle lesson to wait for Enter')
    wakes = js('qz.wakes')
    time.sleep(1.5)
    check(js('qz.wakes') == wakes and js("qz.sleeping") == 'key',
          f'the run woke {js("qz.wakes") - wakes} times while it waited for a key')
    type_keys([(Keys.ENTER, 'ended')])
    same_picture(page_picture(), turtle_picture, 'the turtle picture')

    # A lesson that never waits: the page still answers, Ctrl-C ends it as in the window,
    # and so does the Stop button.
    busy = os.path.join(work, 'busy.txt')
    with open(busy, 'w') as f:
        f.write('T:counting\n*l C:i=i+1\nJ:l\n')
    pick_files(busy)
    wait_for('qz.turns >= 5', 'the busy lesson to give the browser its turns')
    ActionChains(driver).key_down(Keys.CONTROL).send_keys('c').key_up(Keys.CONTROL).perform()
    wait_for("qz.state === 'ended'", 'Ctrl-C to end the busy lesson')
    check('^C' in js('qz.messages'), f'no ^C after Ctrl-C: {js("qz.messages")!r}')
    driver.find_element(By.ID, 'run').click()
    wait_for("qz.state === 'running' && qz.turns >= 5", 'the busy lesson to run again')
    driver.find_element(By.ID, 'stop').click()
    wait_for("qz.state === 'ended'", 'the Stop button to end the busy lesson')

    # Machine code: the page's qz has no x86 emulator; the routine is skipped, with a notice.
    code = os.path.join(work, 'code.txt')
    with open(code, 'w') as f:
        f.write('T:before\nDX:c$(4)\nC:c$=chr(203)\nV:c$\nT:after\nA:\n')
    pick_files(code)
    wait_for("qz.sleeping === 'key'", 'the machine-code lesson to go on after V:')
    check('cannot run machine code' in js('qz.messages'),
          f'no notice about machine code: {js("qz.messages")!r}')
finally:
    driver.quit()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

if failures:
    print(f'{len(failures)} check(s) failed', file=sys.stderr)
    sys.exit(1)
print('ok')
