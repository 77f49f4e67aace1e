// Takes screenshots of the test form (used while working on the client's look).
// Usage: node shot.mjs URL OUT.png [width height]
import { chromium } from "playwright-core";
const [url, out, w = "1280", h = "760"] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run", "--disable-quic"],
});
const page = await browser.newPage({ viewport: { width: +w, height: +h } });
page.on("console", (m) => console.log("console:", m.text()));
page.on("pageerror", (e) => console.log("pageerror:", e.message));
await page.goto(url);
await page.waitForSelector(".mw-window.mw-main");
await page.waitForTimeout(300);
await page.screenshot({ path: out });
await browser.close();
