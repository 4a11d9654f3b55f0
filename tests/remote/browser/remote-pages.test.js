// Drives Debian's Chromium through the remote, live and landing pages of a running Lumastage HTTP server.
// Usage: node remote-pages.test.js BASE_URL PIN SHOW_NAME
// The server is started by the C++ test with a real engine; this script only uses the pages as a person would.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');

const [baseUrl, pin, showName] = process.argv.slice(2);
const failures = [];
let checks = 0;
function check(condition, what) {
  checks += 1;
  console.log(`${condition ? 'ok' : 'FAILED'}: ${what}`);
  if (!condition) failures.push(what);
}

async function pressDigits(page, digits) {
  for (const digit of digits) await page.click(`#pin .keys button:text-is("${digit}")`);
}

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumastage-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await context.newPage();
    // A phone held upright.
    await page.setViewportSize({ width: 375, height: 740 });
    const dialogs = [];
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss(); });
    const consoleErrors = [];
    page.on('console', (message) => { if (message.type() === 'error') consoleErrors.push(message.text()); });
    page.on('pageerror', (error) => consoleErrors.push(String(error)));

    // Remote page: the keypad overlay is up at load.
    await page.goto(`${baseUrl}/remote`);
    check(await page.isVisible('#pin'), 'the PIN overlay covers the remote page at load');
    check(await page.isVisible('text=Voer de PIN-code in'), 'the overlay asks for the PIN');
    await page.waitForFunction((name) => document.getElementById('show-name').textContent === name, showName, { timeout: 5000 });
    check(consoleErrors.length === 0, `loading the remote page logs no error (${consoleErrors.join(' | ')})`);

    // A long title without a break stays beside its type label instead of running under it.
    const overlap = await page.evaluate(() => {
      const row = [...document.querySelectorAll('#cues .row')].find((r) => r.textContent.includes('Aftiteling'));
      if (!row) return 'no row';
      const title = row.querySelector('.t');
      const label = row.querySelector('.type').getBoundingClientRect();
      if (title.scrollWidth > title.clientWidth) return 'the title overflows its box';
      if (title.getBoundingClientRect().right > label.left) return 'the title reaches under the label';
      if (label.right > window.innerWidth) return 'the label is pushed off the screen';
      return '';
    });
    check(overlap === '', `a long unbroken title wraps beside the type label ${overlap}`);
    // With LUMASTAGE_SCREENSHOT_DIR set the phone's view is written there to be looked at.
    if (process.env.LUMASTAGE_SCREENSHOT_DIR) {
      await page.evaluate(() => document.getElementById('pin').classList.add('hidden'));
      await page.screenshot({ path: path.join(process.env.LUMASTAGE_SCREENSHOT_DIR, 'remote-phone.png'), fullPage: true });
      await page.evaluate(() => document.getElementById('pin').classList.remove('hidden'));
    }

    // A wrong PIN is refused by the server and said so.
    await pressDigits(page, pin === '1111' ? '2222' : '1111');
    await page.waitForSelector('#pin-error:has-text("Onjuiste PIN — probeer opnieuw")', { timeout: 5000 });
    check(await page.isVisible('#pin'), 'a wrong PIN leaves the overlay up');

    // The right PIN unlocks; it is kept nowhere the browser stores things.
    await pressDigits(page, pin);
    await page.waitForSelector('#pin', { state: 'hidden', timeout: 5000 });
    check(true, 'the right PIN hides the overlay');
    const stored = await page.evaluate(() => JSON.stringify({ ...sessionStorage }) + JSON.stringify({ ...localStorage }) + document.cookie);
    check(!stored.includes(pin), 'the PIN is in no browser storage');
    check(!(await page.content()).includes(pin), 'the PIN is not in the page');

    // The show name from the status renders as text, never as markup.
    await page.waitForFunction((name) => document.getElementById('show-name').textContent === name, showName, { timeout: 5000 });
    check(true, 'the show name holding a script end tag is shown as text');
    check(await page.evaluate(() => window.__pwned === undefined), 'the show name ran no script on the remote page');

    // GO from the page: the now-playing block appears.
    await page.click('#go');
    await page.waitForSelector('#now:has-text("▶ NU LIVE")', { state: 'visible', timeout: 5000 });
    check(await page.textContent('#now-title') === 'Opening', 'GO shows the first cue as NU LIVE');
    check(await page.isVisible('#standby:has-text("Interview")'), 'the next cue stands by');

    // Live page: read-only, same cue on air.
    await page.goto(`${baseUrl}/view`);
    await page.waitForSelector('#now:has-text("▶ NU LIVE")', { state: 'visible', timeout: 5000 });
    check(await page.textContent('#now-title') === 'Opening', 'the live page shows the cue on air');
    check(await page.isVisible('text=👁 MEEKIJKEN'), 'the live page carries its badge');
    check(await page.$('#go') === null, 'the live page has no controls');
    await page.waitForFunction((name) => document.getElementById('show-name').textContent === name, showName, { timeout: 5000 });
    check(true, 'the live page shows the show name as text');

    // Landing page: the name is inserted into its script as a string and stays one.
    await page.goto(`${baseUrl}/`);
    await page.waitForFunction(() => document.getElementById('show').textContent !== 'Laden…', null, { timeout: 5000 });
    check((await page.textContent('#show')).includes(showName), 'the landing page labels the running show');
    check(await page.evaluate(() => window.__pwned === undefined), 'the show name ran no script on the landing page');
    check(dialogs.length === 0, 'no page opened a dialog');
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => {
  console.log(`${checks - failures.length} passed, ${failures.length} failed`);
  process.exit(failures.length ? 1 : 0);
}, (error) => {
  console.error(error);
  process.exit(2);
});
