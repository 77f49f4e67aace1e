// End-to-end: the shared dialogs and a grid on 100,000 rows in headless Chromium, in English and
// in Arabic, with a screenshot of each.
import { test } from "node:test";
import assert from "node:assert/strict";
import { base, shots, newPage } from "./browser.mjs";

const ctl = (page, name) => page.locator(`[data-name="${name}"]`);
// The window of a dialog: the window that holds the named control.
const windowOf = (page, name) => page.locator(".mw-window", { has: page.locator(`[data-name="${name}"]`) });

async function open() {
  const page = await newPage({ viewport: { width: 1280, height: 760 } });
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  await page.goto(base + "/");
  await page.waitForSelector(".mw-grid-row");
  return { page, errors };
}

async function switchLanguage(page) {
  await Promise.all([page.waitForEvent("load"), ctl(page, "btnLang").click()]);
  await page.waitForSelector(".mw-grid-row");
}

// The dialogs, used as a user would, in the page's language.
async function dialogs(page, lang) {
  const ar = lang === "ar";
  // The calendar: today's month; a day, then Ok.
  await ctl(page, ar ? "btnHijri" : "btnDate").click();
  await page.waitForSelector('[data-name="W37"]');
  const win = windowOf(page, "W37");
  await page.waitForTimeout(150);
  await win.screenshot({ path: `${shots}/calendar-${lang}.png` });
  const day = page.locator('.mw-window [data-name^="W"]:not(:disabled)', { hasText: /^15$/ });
  await day.first().click();
  await page.waitForFunction((v) => document.querySelector('[data-name="edtDay"]').value === v, "15");
  await ctl(page, "btnOk").click();
  await page.waitForFunction(() => document.querySelector('[data-name="lblResult"]').textContent.startsWith("Date: 15-"));
  // A date that does not exist is refused with a message; the window stays.
  await ctl(page, "btnDate").click();
  await ctl(page, "edtDay").fill("31");
  await ctl(page, "edtMonth").fill("2");
  await ctl(page, "edtMonth").press("Tab");
  await ctl(page, "btnOk").click();
  await page.waitForSelector(".mw-dialog.mw-kind-error");
  assert.match(await page.locator(".mw-dialog-text").textContent(), ar ? /غير موجود/ : /does not exist/);
  await page.locator(".mw-dialog button").click();
  await ctl(page, "btnCancel").click();
  await page.waitForFunction(() => !document.querySelector('[data-name="W37"]') || document.querySelector('[data-name="W37"]').offsetParent === null);

  // The value prompt refuses a blank, then gives what was typed.
  await ctl(page, "btnAsk").click();
  await page.waitForSelector('[data-name="F1"]');
  await ctl(page, "btnOk").click();
  await page.waitForSelector(".mw-dialog.mw-kind-error");
  assert.equal(await page.locator(".mw-dialog-text").textContent(),
    ar ? "من فضلك أدخل البيانات المطلوبة أو إضغط مفتاح [إهمال]." : "Please enter specified data or press [Cancel] button.");
  await page.locator(".mw-dialog button").click();
  await ctl(page, "F1").fill("4711");
  await windowOf(page, "F1").screenshot({ path: `${shots}/ask-${lang}.png` });
  await ctl(page, "F1").press("Enter");
  await page.waitForFunction(() => document.querySelector('[data-name="lblResult"]').textContent === "Value: 4711");

  // The pick list: a double click chooses.
  await ctl(page, "btnPick").click();
  await page.waitForSelector('[data-name="GValueList"] .mw-grid-row');
  await page.waitForTimeout(150);
  await windowOf(page, "GValueList").screenshot({ path: `${shots}/picklist-${lang}.png` });
  await page.locator('[data-name="GValueList"] .mw-grid-row', { hasText: "Front desk" }).dblclick();
  await page.waitForFunction(() => document.querySelector('[data-name="lblResult"]').textContent === "Group: 2 Front desk");

  // The about box: Esc with Shift keeps it, Esc alone closes it.
  await ctl(page, "btnAbout").click();
  await page.waitForSelector('[data-name="LVer"]');
  await page.waitForTimeout(150);
  await windowOf(page, "LVer").screenshot({ path: `${shots}/about-${lang}.png` });
  await page.keyboard.press("Shift+Escape");
  await page.waitForTimeout(300);
  assert.ok(await ctl(page, "LVer").isVisible());
  await page.keyboard.press("Escape");
  await page.waitForFunction(() => !document.querySelector('[data-name="LVer"]') || document.querySelector('[data-name="LVer"]').offsetParent === null);
}

test("the dialogs in English and in Arabic", async () => {
  const { page, errors } = await open();
  await dialogs(page, "en");
  await switchLanguage(page);
  assert.equal(await page.evaluate(() => document.documentElement.dir), "rtl");
  await dialogs(page, "ar");
  await switchLanguage(page);
  assert.deepEqual(errors, []);
  await page.close();
});

test("a grid on 100,000 rows scrolls and edits in step with its dataset", async () => {
  const { page, errors } = await open();
  const body = page.locator('[data-name="G"] .mw-grid-body');
  // Far down: the rows there are read when they come into view.
  await body.evaluate((b) => { b.scrollTop = 50000 * 30; });
  await page.waitForSelector('.mw-grid-row[data-d="50000"]:not(.mw-grid-pending)');
  const row = page.locator('.mw-grid-row[data-d="50001"]');
  assert.match(await row.textContent(), /Member 50002/);
  await row.locator(".mw-grid-td").nth(1).click();
  await page.waitForFunction(() => document.querySelector('[data-name="xName"]').value === "Member 50002");
  // Typing into the edit beside the grid shows in the grid's row, and Save stores it.
  await ctl(page, "xName").fill("Member 50002 (edited)");
  await ctl(page, "xName").press("Tab");
  await page.waitForFunction(() => document.querySelector('.mw-grid-row[data-d="50001"]').textContent.includes("(edited)"));
  await ctl(page, "btn_Save_db").click();
  await page.waitForFunction(() => document.querySelector('[data-name="btn_Save_db"]').disabled);
  // A cell typed in place, and the arrow keys move the dataset's record.
  const cell = row.locator(".mw-grid-td").nth(1);
  await cell.click();
  await page.keyboard.type("Renamed");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelector('[data-name="xName"]').value === "Renamed");
  await page.keyboard.press("ArrowDown");
  await page.waitForFunction(() => document.querySelector('[data-name="xName"]').value === "Member 50003");
  await page.screenshot({ path: `${shots}/grid-en.png` });
  // A date typed that does not exist: the date field's message, nothing stored.
  const joined = await ctl(page, "xJoined").inputValue();
  await ctl(page, "xJoined").fill("30-2-2024");
  await ctl(page, "xJoined").press("Tab");
  await page.waitForSelector(".mw-dialog.mw-kind-error");
  assert.equal(await page.locator(".mw-dialog-text").textContent(), "Invalid date value.");
  await page.locator(".mw-dialog button").click();
  await ctl(page, "btn_Cancel_db").click();
  await page.waitForFunction((v) => document.querySelector('[data-name="xJoined"]').value === v, joined);
  await switchLanguage(page);
  await page.waitForTimeout(200);
  await page.screenshot({ path: `${shots}/grid-ar.png` });
  await page.locator(".mw-tab", { hasText: "المستخدمون والمجموعات" }).click();
  await page.waitForSelector(".mw-tree-row");
  await page.screenshot({ path: `${shots}/tree-ar.png` });
  await switchLanguage(page);
  assert.deepEqual(errors, []);
  await page.close();
});
