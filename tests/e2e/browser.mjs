// What the browser tests share: Debian's Chromium, headless and without the network, started
// before a test file's tests and closed after them; the server's address and the screenshots'
// folder from the test script.
import { before, after } from "node:test";
import { chromium } from "playwright-core";

export const base = process.env.BASE_URL;
export const shots = process.env.SHOT_DIR || ".";
export const chromiumArgs = ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"];

const state = { browser: null };
before(async () => {
  state.browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
});
after(async () => { await state.browser?.close(); });

// A new page of the shared browser.
export const newPage = (options) => state.browser.newPage(options);
