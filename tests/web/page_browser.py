# The web page in headless Chromium, for the browser test (page_test.py) and the page's
# benchmark (bench/web_page.py): Python's own web server on a free port of this machine, and
# Chromium driven through Selenium. missing(site) says what is lacking to run here.
import functools
import http.server
import os
import shutil
import threading
import time


def missing(site):
    """Why the page cannot be driven here (None when it can)."""
    for tool in ('chromium', 'chromedriver'):
        if not shutil.which(tool):
            return f'{tool} is not installed (scripts/install-deps --dev installs it)'
    try:
        import selenium  # noqa: F401
    except ImportError:
        return 'python3-selenium is not installed (scripts/install-deps --dev installs it)'
    for name in ('index.html', 'qz.js', 'qz.wasm', 'qz-page.js'):
        if not os.path.exists(os.path.join(site, name)):
            return f'the web page is not built ({site}/{name} is missing: make web builds it)'
    return None


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site):
    """Serves `site` on 127.0.0.1 at a free port: (server, its base URL)."""
    server = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(_QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/'


def start_chromium(work, downloads=None):
    """Headless Chromium with a fresh profile in `work`, downloads going to `downloads`."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                 '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage',
                 '--window-size=1024,900', f'--user-data-dir={os.path.join(work, "profile")}'):
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    if downloads:
        options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                                  'download.prompt_for_download': False})
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
    if downloads:
        driver.execute_cdp_cmd('Browser.setDownloadBehavior',
                               {'behavior': 'allow', 'downloadPath': downloads})
    return driver


def js(driver, expression):
    return driver.execute_script(f'return {expression};')


def wait_for(driver, condition, what, timeout=60):
    """Waits until the JavaScript `condition` holds on the page (60 s: CI machines are slow
    and shared); the page's state and console in the error otherwise."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if js(driver, condition):
            return
        time.sleep(0.05)
    console = '\n'.join(e['message'] for e in driver.get_log('browser'))
    raise AssertionError(f'timed out waiting for {what} ({condition}); page state: '
                         f'{js(driver, "JSON.stringify(window.qz)")}; console:\n{console}')
