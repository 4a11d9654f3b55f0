// Fills an exported rundown page in headless Chromium as a producer would, saves it the way the browser
// saves a complete page (its DOM serialiser, as an MHTML snapshot), and writes the saved HTML out.
//
// Usage: node draaiboek_roundtrip.js PAGE.html EDITS.json SAVED.html
// EDITS.json: { showName, editRow: { number, title, auto }, newRow: { type, title, minutes, seconds, speaker,
//               subtitle, prompter, notes, auto }, deleteRow }
// Prints one JSON line with what the page showed along the way.
'use strict';

const fs = require('fs');
const { chromium } = require('playwright-core');

const [pagePath, editsPath, savedPath] = process.argv.slice(2);
const edits = JSON.parse(fs.readFileSync(editsPath, 'utf8'));

// The HTML part of an MHTML snapshot, quoted-printable decoded, as bytes.
function htmlFromMhtml(mhtml) {
    const boundary = /boundary="([^"]+)"/.exec(mhtml)[1];
    const parts = mhtml.split('--' + boundary);
    const part = parts.find((p) => /Content-Type: text\/html/i.test(p.slice(0, 400)));
    const body = part.slice(part.search(/\r?\n\r?\n/)).replace(/^\r?\n\r?\n/, '');
    // Soft breaks go; hard breaks are the snapshot's canonical CR LF for the page's own line feeds.
    const unfolded = body.replace(/=\r?\n/g, '').replace(/\r\n/g, '\n');
    const bytes = [];
    for (let i = 0; i < unfolded.length; i++) {
        const c = unfolded[i];
        if (c === '=' && /^[0-9A-F]{2}$/i.test(unfolded.substr(i + 1, 2))) {
            bytes.push(parseInt(unfolded.substr(i + 1, 2), 16));
            i += 2;
        } else {
            bytes.push(...Buffer.from(c, 'utf8'));
        }
    }
    return Buffer.from(bytes);
}

async function fillRow(row, values) {
    await row.locator('select[name="type"]').selectOption(values.type);
    await row.locator('input[name="title"]').fill(values.title);
    await row.locator('input[name="dur_min"]').fill(values.minutes);
    await row.locator('input[name="dur_sec"]').fill(values.seconds);
    await row.locator('input[name="speaker"]').fill(values.speaker);
    await row.locator('input[name="subtitle"]').fill(values.subtitle);
    await row.locator('textarea[name="prompter"]').fill(values.prompter);
    await row.locator('input[name="notes"]').fill(values.notes);
    await row.locator('input[name="auto"]').setChecked(values.auto);
}

(async () => {
    const browser = await chromium.launch({
        executablePath: process.env.LUMASTAGE_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    try {
        const page = await browser.newPage();
        const pageErrors = [];
        page.on('pageerror', (error) => pageErrors.push(String(error)));
        await page.goto('file://' + pagePath);

        const report = { pageErrors };
        report.injectedScriptRan = await page.evaluate(() => window.__injected !== undefined);
        report.firstTitleShown = await page.locator('#cueBody tr').first().locator('input[name="title"]').inputValue();
        report.rowsBefore = await page.locator('#cueBody tr').count();

        // The toolbar's button, as a producer presses it.
        await page.getByRole('button', { name: '+ Cue toevoegen' }).click();
        const rows = page.locator('#cueBody tr');
        report.rowsAfterAdd = await rows.count();
        const added = rows.last();
        report.addedRow = {
            number: await added.locator('td.num').innerText(),
            type: await added.locator('select[name="type"]').inputValue(),
            title: await added.locator('input[name="title"]').inputValue(),
            minutes: await added.locator('input[name="dur_min"]').inputValue(),
            auto: await added.locator('input[name="auto"]').isChecked(),
        };

        await page.locator('#showName').fill(edits.showName);
        const edited = rows.nth(edits.editRow.number - 1);
        await edited.locator('input[name="title"]').fill(edits.editRow.title);
        await edited.locator('input[name="auto"]').setChecked(edits.editRow.auto);
        await fillRow(added, edits.newRow);

        await rows.nth(edits.deleteRow - 1).locator('button.del-btn').click();
        report.numbersAfterDelete = await page.locator('#cueBody td.num').allInnerTexts();

        const cdp = await page.context().newCDPSession(page);
        const { data } = await cdp.send('Page.captureSnapshot', { format: 'mhtml' });
        fs.writeFileSync(savedPath, htmlFromMhtml(data));
        report.injectedScriptRanAtEnd = await page.evaluate(() => window.__injected !== undefined);
        console.log(JSON.stringify(report));
    } finally {
        await browser.close();
    }
})().catch((error) => {
    console.error(error && error.stack ? error.stack : String(error));
    process.exit(1);
});
