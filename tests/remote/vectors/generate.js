// Regenerates the Stream Deck reference reports in this folder with @elgato-stream-deck/core, used as a
// byte-for-byte reference of the decks' protocol. Run from a scratch folder where the package is installed:
//   NODE_PATH=/scratch/node_modules node generate.js OUTPUT_FOLDER
// Each model's key face is a gradient (red grows left to right, green top to bottom, blue 77), so the files
// also pin the orientation and colour order the panel wants. The JPEG models get the transformed RGBA pixels
// in place of a JPEG (the encoder is replaced by the identity), which pins their orientation too.
'use strict';
const fs = require('fs');
const path = require('path');
const { DEVICE_MODELS2 } = require('@elgato-stream-deck/core');

const out = process.argv[2] || __dirname;
const models = [
    { name: 'original', id: 'original', side: 72, key: 3 },
    { name: 'mini', id: 'mini', side: 80, key: 4 },
    { name: 'xl', id: 'xl', side: 96, key: 3 },
    { name: 'mk2', id: 'original-mk2', side: 72, key: 3 },
    { name: 'plus', id: 'plus', side: 120, key: 5 },
];

function fakeHid(reports, features) {
    return {
        on() {},
        sendReports: async (buffers) => { for (const b of buffers) reports.push(Buffer.from(b)); },
        sendFeatureReport: async (b) => { features.push(Buffer.from(b)); },
        getFeatureReport: async () => new Uint8Array(32),
        close: async () => {},
        getDeviceInfo: async () => ({ path: 'fake', productId: 0, vendorId: 0x0fd9 }),
        getChildDeviceInfo: async () => null,
    };
}

function gradient(side) {
    const pixels = Buffer.alloc(side * side * 3);
    for (let y = 0; y < side; y++) {
        for (let x = 0; x < side; x++) {
            const i = (y * side + x) * 3;
            pixels[i] = Math.floor((x * 255) / (side - 1));
            pixels[i + 1] = Math.floor((y * 255) / (side - 1));
            pixels[i + 2] = 77;
        }
    }
    return pixels;
}

(async () => {
    for (const m of models) {
        const reports = [];
        const features = [];
        const deck = DEVICE_MODELS2[m.id].factory(fakeHid(reports, features), {
            encodeJPEG: async (buffer) => Buffer.from(buffer),
        });
        await deck.fillKeyBuffer(m.key, gradient(m.side), { format: 'rgb' });
        await deck.setBrightness(37);
        fs.writeFileSync(path.join(out, `${m.name}-key${m.key}.bin`), Buffer.concat(reports));
        fs.writeFileSync(path.join(out, `${m.name}-brightness37.bin`), Buffer.concat(features));
        console.log(m.name, reports.length, 'reports of', reports.map((r) => r.length).join(','));
    }
})();
