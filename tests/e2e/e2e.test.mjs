// End-to-end: the browser client against the test form's server in headless Chromium.
import { test } from "node:test";
import assert from "node:assert/strict";
import { base, shots, newPage } from "./browser.mjs";

async function open() {
  const page = await newPage({ viewport: { width: 1280, height: 760 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.waitForSelector(".mw-window.mw-main .mw-body");
  return { page, errors };
}

const ctl = (page, name) => page.locator(`[data-name="${name}"]`);

test("a session opens with its main form and a cookie that scripts cannot read", async () => {
  const { page, errors } = await open();
  assert.equal(await page.title(), "MorvanellWeb test form");
  assert.equal(await page.evaluate(() => document.documentElement.dir), "ltr");
  assert.equal(await page.evaluate(() => document.cookie), "");
  const cookies = await page.context().cookies();
  assert.equal(cookies.length, 1);
  assert.equal(cookies[0].httpOnly, true);
  assert.equal(cookies[0].sameSite, "Strict");
  assert.ok(await ctl(page, "edtName").evaluate((e) => e === document.activeElement));
  await page.screenshot({ path: `${shots}/member-card-en.png` });
  assert.deepEqual(errors, []);
  await page.close();
});

test("the test form answers clicks, keys, dialogs and a modal window", async () => {
  const { page, errors } = await open();
  await ctl(page, "edtName").fill("Salma");
  await ctl(page, "btnGreet").click();
  await assert.doesNotReject(page.waitForFunction(() => document.querySelector('[data-name="lblStatus"]').textContent === "Hello Salma"));
  // Only digits and + stay in the phone edit; Enter reaches the form's key handler.
  await ctl(page, "edtPhone").pressSequentially("05a5-1");
  assert.equal(await ctl(page, "edtPhone").inputValue(), "0551");
  await ctl(page, "edtName").fill("Huda");
  await ctl(page, "edtName").press("Enter");
  await page.waitForFunction(() => document.querySelector('[data-name="lblStatus"]').textContent === "Hello Huda");
  // A question with No as the default button: Enter answers No.
  await ctl(page, "btn_Del_db").click();
  await page.waitForSelector(".mw-dialog");
  assert.equal(await page.locator(".mw-dialog-text").textContent(), "Delete this member. Are you sure?");
  assert.equal(await page.locator(".mw-dialog-title").textContent(), "Alert");
  assert.equal(await page.locator(".mw-dialog .mw-default").textContent(), "No");
  await page.screenshot({ path: `${shots}/question-en.png` });
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector('[data-name="lblStatus"]').textContent === "Kept");
  assert.equal(await page.locator(".mw-dialog").count(), 0);
  // An error box, and the action stops there.
  await ctl(page, "edtName").fill("");
  await ctl(page, "btn_Save_db").click();
  await page.waitForSelector(".mw-dialog.mw-kind-error");
  assert.equal(await page.locator(".mw-dialog-text").textContent(), "The name must be entered");
  await page.locator(".mw-dialog button").click();
  // A modal pick list: a double click chooses and closes it.
  await ctl(page, "btnFind").click();
  await page.waitForSelector('[data-name="lstTypes"]');
  await page.screenshot({ path: `${shots}/modal-en.png` });
  await ctl(page, "lstTypes").selectOption({ index: 2 });
  await ctl(page, "lstTypes").dblclick();
  await page.waitForFunction(() => document.querySelector('[data-name="cboType"]').selectedIndex === 2);
  assert.equal(await page.locator(".mw-mask").count(), 0);
  // The timer runs in the browser and moves the progress bar on the server.
  await page.waitForFunction(() => parseFloat(document.querySelector(".mw-progress-bar").style.width) >= 30);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the language switch restarts the session in Arabic, right to left", async () => {
  const { page, errors } = await open();
  const before = (await page.context().cookies())[0].value;
  await Promise.all([page.waitForEvent("load"), ctl(page, "btnLang").click()]);
  await page.waitForSelector(".mw-window.mw-main .mw-body");
  await page.waitForFunction(() => document.documentElement.dir === "rtl");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "ar");
  assert.notEqual((await page.context().cookies())[0].value, before);
  assert.equal(await ctl(page, "lblStatus").textContent(), "جاهز");
  assert.equal((await ctl(page, "btnLang").textContent()).trim(), "English");
  // Mirrored: the member box sits on the right of the payment box.
  const member = await ctl(page, "grpMember").boundingBox();
  const payment = await ctl(page, "grpSide").boundingBox();
  assert.ok(member.x > payment.x);
  await page.screenshot({ path: `${shots}/member-card-ar.png` });
  await ctl(page, "btn_Del_db").click();
  await page.waitForSelector(".mw-dialog");
  assert.equal(await page.locator(".mw-dialog-text").textContent(), "حذف العضو. هل أنت متأكد؟");
  const yes = await page.locator('.mw-dialog button[data-result="6"]').boundingBox();
  const no = await page.locator('.mw-dialog button[data-result="7"]').boundingBox();
  assert.ok(yes.x > no.x);  // Yes on the reading side's start: the right
  await page.screenshot({ path: `${shots}/question-ar.png` });
  await page.keyboard.press("Escape");
  // Back to English for the next run.
  await Promise.all([page.waitForEvent("load"), ctl(page, "btnLang").click()]);
  await page.waitForFunction(() => document.documentElement.dir === "ltr");
  assert.deepEqual(errors, []);
  await page.close();
});
