// End-to-end: the program from its first start on an empty folder, in headless Chromium: the
// login dialog (three wrong passwords end it, the right one opens the main form), the switch to
// Arabic (the session restarts right to left) and the log-off. Screenshots of the login dialog and
// the main form in both languages go to SHOT_DIR.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { chromium } from "playwright-core";

const base = process.env.BASE_URL;
const home = process.env.PROGRAM_HOME;
const shots = process.env.SHOT_DIR || ".";
let browser;
let page;
const errors = [];

before(async () => {
  browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--headless", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic"],
  });
  page = await browser.newPage({ viewport: { width: 1280, height: 760 } });
  page.on("pageerror", (e) => errors.push(e.message));
});
after(async () => { await browser?.close(); });

const ctl = (name) => page.locator(`[data-name="${name}"]`);
const text = (name) => ctl(name).textContent();

// The text of the message box on top, answered with its default button.
async function answerBox() {
  await page.waitForSelector(".mw-dialog");
  const box = page.locator(".mw-dialog").last();
  const message = await box.locator(".mw-dialog-text").textContent();
  const open = await page.locator(".mw-dialog").count();
  await box.locator("button.mw-default").click();
  await page.waitForFunction((n) => document.querySelectorAll(".mw-dialog").length < n, open);
  return message;
}

async function typeLogin(name, password) {
  await ctl("XUserName").fill(name);
  await ctl("XPassword").fill(password);
  await ctl("XPassword").press("Enter");
}

async function logIn(shot) {
  await ctl("btnLogin").click();
  await page.waitForSelector('[data-name="XUserName"]');
  if (shot) await page.screenshot({ path: `${shots}/${shot}` });
  await typeLogin("Admin", "907");
  // The front desk and the expiry report answer with the registry's message until they exist.
  assert.match(await answerBox(), /(SelectViewMemberinfo|PrintRep402)/);
  assert.match(await answerBox(), /(SelectViewMemberinfo|PrintRep402)/);
  await page.waitForSelector('[data-name="PF1"]', { state: "visible" });
}

test("the first start makes the club database and the browser lands at the login", async () => {
  assert.match(readFileSync(`${home}/out.txt`, "utf8"), /Created the club database .*MorvanellWeb\.db/);
  await page.goto(base + "/");
  await page.waitForSelector(".mw-window.mw-main .mw-body");
  assert.equal(await page.evaluate(() => document.documentElement.dir), "ltr");
  assert.equal(await ctl("PF1").isVisible(), false);
  assert.equal((await text("btnLogin")).replace(/\s+/g, " ").trim(), "Log in");
  assert.match(await text("xappName"), /Club Management System/);
  await page.screenshot({ path: `${shots}/road-start-en.png` });
});

test("three wrong passwords end the dialog; the right one opens the main form", async () => {
  await ctl("btnLogin").click();
  await page.waitForSelector('[data-name="XUserName"]');
  await page.screenshot({ path: `${shots}/road-login-en.png` });
  for (let i = 0; i < 3; i++) {
    await typeLogin("Admin", "wrong");
    assert.equal(await answerBox(), "Incorrect user name or password.");
  }
  await page.waitForSelector('[data-name="XUserName"]', { state: "detached" });
  assert.equal(await ctl("PF1").isVisible(), false);
  assert.equal((await text("xLogedin")).trim(), "");
  assert.match(readFileSync(`${home}/files/Morvanell.LOG`, "utf8"), /Log in Failed of User Name :Admin/);

  await logIn();
  assert.equal(await text("xLogedin"), "User logged in : Admin");
  await ctl("btnc_Setupdata").click();
  await page.waitForSelector('[data-name="scr2"]', { state: "visible" });
  await page.screenshot({ path: `${shots}/road-main-en.png` });
  // A screen that is not built yet answers with the registry's message.
  await ctl("btnc_Departments").click();
  assert.equal(await answerBox(), "The specified procedure [SvcList] not registered.");
  assert.match(readFileSync(`${home}/files/Morvanell.LOG`, "utf8"), /Login: Emp ID: Admin/);
});

test("switching to Arabic restarts the session right to left; log-off restarts it logged out", async () => {
  await Promise.all([page.waitForEvent("load"), ctl("UniSpeedButton1").click()]);
  await page.waitForSelector(".mw-window.mw-main .mw-body");
  await page.waitForFunction(() => document.documentElement.dir === "rtl");
  assert.equal(await ctl("PF1").isVisible(), false);
  await page.screenshot({ path: `${shots}/road-start-ar.png` });
  await logIn("road-login-ar.png");
  assert.equal(await text("xLogedin"), "تم دخول المستخدم : Admin");
  await ctl("btnc_Transactions").click();
  await page.waitForSelector('[data-name="scr3"]', { state: "visible" });
  await page.screenshot({ path: `${shots}/road-main-ar.png` });

  await Promise.all([page.waitForEvent("load"), ctl("UniImage1").click()]);
  await page.waitForSelector(".mw-window.mw-main .mw-body");
  await page.waitForFunction(() => document.documentElement.dir === "rtl");
  assert.equal(await ctl("PF1").isVisible(), false);
  assert.equal((await text("xLogedin")).trim(), "");
  assert.deepEqual(errors, []);
});
