// Screenshots of the program's road (used while working on its look).
// Usage: node look.mjs URL OUTDIR
import { chromium } from "playwright-core";
const [url, out] = process.argv.slice(2);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
         "--disable-sync", "--no-first-run", "--disable-quic"],
});
const page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
page.on("console", (m) => console.log("console:", m.text()));
page.on("pageerror", (e) => console.log("pageerror:", e.message));
await page.goto(url);
await page.waitForSelector(".mw-window.mw-main");
await page.waitForTimeout(400);
await page.screenshot({ path: out + "/1-start.png" });
await page.locator('[data-name="btnLogin"]').click();
await page.waitForSelector('[data-name="XUserName"]');
await page.waitForTimeout(300);
await page.screenshot({ path: out + "/2-login.png" });
await page.locator('[data-name="XUserName"] input, input[data-name="XUserName"], [data-name="XUserName"]').first().fill("Admin");
await page.locator('[data-name="XPassword"] input, input[data-name="XPassword"], [data-name="XPassword"]').first().fill("907");
await page.keyboard.press("Enter");
await page.waitForTimeout(800);
await page.screenshot({ path: out + "/3-after-login.png" });
await browser.close();
