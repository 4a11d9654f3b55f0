// Drives the countdown template in Debian's Chromium as CasparCG's browser does: update() with the data,
// then play(), then message updates and stop().
// Usage: node countdown-template.test.js PATH_TO_COUNTDOWN_TIMER.html
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const url = require('url');
const { chromium } = require('playwright-core');

const [templatePath] = process.argv.slice(2);
const failures = [];
function check(condition, what) {
  console.log(`${condition ? 'ok' : 'FAILED'}: ${what}`);
  if (!condition) failures.push(what);
}

// A loaded machine may run the page's timers late: every wait is on a condition, with a generous limit, and a
// count is waited for as "at or past" a time, never as one second that a late timer could skip.
const waitLimitMs = 20000;

async function waitFor(page, test, arg, what) {
  try {
    await page.waitForFunction(test, arg, { timeout: waitLimitMs });
    check(true, what);
  } catch (error) {
    check(false, `${what} (${error.message.split('\n')[0]})`);
  }
}

const shownTime = () => document.getElementById('time').textContent;

async function main() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'lumastage-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    // Chromium starts slowly beside other heavy work.
    timeout: 60000,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  try {
    const page = await context.newPage();
    page.setDefaultTimeout(waitLimitMs);
    await page.setViewportSize({ width: 1280, height: 720 });
    const errors = [];
    page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(url.pathToFileURL(templatePath).href);

    // The page itself draws nothing: the background clip plays on the layer below.
    const backgrounds = await page.evaluate(() => [document.documentElement, document.body]
      .map((element) => getComputedStyle(element).backgroundColor));
    check(backgrounds.every((colour) => colour === 'rgba(0, 0, 0, 0)'), `the page is transparent (${backgrounds})`);
    check(await page.evaluate(() => getComputedStyle(document.getElementById('stage')).opacity) === '0',
      'nothing shows before play()');

    // What the CG ADD of a countdown cue carries, numbers as text and as numbers alike.
    // The time is read in the same turn as play(): a second round trip may come after the first tick.
    const started = await page.evaluate(() => {
      update('{"minutes": "1", "seconds": 5, "accentColor": "#00FF00", "overlayOpacity": "0.3", '
        + '"autoStart": "true", "bgColor": "#102030"}');
      play();
      return document.getElementById('time').textContent;
    });
    check(started === '01:05', `play() shows 01:05 (${started})`);
    await waitFor(page, () => document.getElementById('time').textContent <= '01:04', null, 'the time counts down to 01:04');
    await waitFor(page, () => getComputedStyle(document.getElementById('stage')).opacity === '1', null, 'the timer fades in');
    const look = await page.evaluate(() => ({
      accent: getComputedStyle(document.getElementById('accent')).backgroundColor,
      overlay: document.getElementById('overlay').style.opacity,
      overlayColour: getComputedStyle(document.getElementById('overlay')).backgroundColor,
    }));
    check(look.accent === 'rgb(0, 255, 0)', `the accent colour is applied (${look.accent})`);
    check(look.overlay === '0.3', `the overlay has the given opacity (${look.overlay})`);
    check(look.overlayColour === 'rgb(16, 32, 48)', `the overlay has its own background colour (${look.overlayColour})`);
    if (process.env.LUMASTAGE_SCREENSHOT_DIR) {
      await page.screenshot({ path: path.join(process.env.LUMASTAGE_SCREENSHOT_DIR, 'countdown-template.png'), omitBackground: true });
    }

    // A message fades in and out; it leaves the time alone.
    const beforeMessage = await page.evaluate(() => {
      const shown = document.getElementById('time').textContent;
      update('{"message": "Zeg \\"hoi\\""}');
      return shown;
    });
    await waitFor(page, () => getComputedStyle(document.getElementById('message')).opacity === '1', null, 'a message fades in');
    check(await page.evaluate(() => document.getElementById('message').textContent) === 'Zeg "hoi"', 'the message reads as sent');
    await page.evaluate(() => update('{"message": ""}'));
    await waitFor(page, () => getComputedStyle(document.getElementById('message')).opacity === '0', null, 'the empty message fades it out');
    const afterMessage = await page.evaluate(shownTime);
    check(afterMessage <= beforeMessage, `a message update keeps the count (${beforeMessage}, then ${afterMessage})`);

    // CasparCG's XML form of the data works too; without autoStart the count waits for next().
    await page.evaluate(() => {
      stop();
      update('<templateData><componentData id="minutes"><data id="text" value="2"/></componentData>'
        + '<componentData id="autoStart"><data id="text" value="false"/></componentData></templateData>');
      play();
    });
    check(await page.evaluate(shownTime) === '02:00', 'XML data sets 02:00');
    await page.evaluate(() => next());
    await waitFor(page, () => document.getElementById('time').textContent <= '01:59', null, 'next() starts the count');

    await page.evaluate(() => stop());
    await waitFor(page, () => getComputedStyle(document.getElementById('stage')).opacity === '0', null, 'stop() fades everything out');
    check(errors.length === 0, `no script errors (${errors.join(' | ')})`);
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => {
  if (failures.length) {
    console.log(`${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log('all checks passed');
}, (error) => {
  console.log(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
