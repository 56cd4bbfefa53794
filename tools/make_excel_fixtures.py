#!/usr/bin/python3
"""Makes the workbook fixtures of the spreadsheet reader tests in tests/data/excel:
excel_fixture.xls (python3-xlwt), excel_fixture.xlsx (python3-openpyxl), excel_fixture.csv (GBK,
the sheet "数据") and excel_fixture_utf8.csv (UTF-8 with a byte-order mark, the sheet "外字").
Every file holds the same cells; the CSV files hold them as the texts the reader gives.
handmade.xlsx is written part by part: the forms other writers use (inline and rich strings,
phonetic runs, cells and rows without references, booleans, errors, formulas, the 1904 date
system, custom date formats, absolute relationship targets).
Run from anywhere: /usr/bin/python3 tools/make_excel_fixtures.py"""
import datetime
import os
import zipfile

import openpyxl
import xlwt

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'tests', 'data', 'excel')

D = datetime.date
DT = datetime.datetime


def main_sheet():
    # 70 header cells (more than 64), "姓名" twice, "Code"/"CODE" differing only in case.
    header = ['姓名', '数量', '金额', '日期', '时间', '姓名', 'Code', 'CODE'] + ['列%d' % c for c in range(9, 71)]
    wide = [None] * 61 + ['末列']   # columns 9..70, text in the last one
    rows = {
        1: header,
        2: ['张三', 3, 12.5, D(2024, 1, 31), DT(2024, 2, 29, 13, 45, 10), '张三丰', 'A1', 'a1'] + wide,
        3: ['李四', -7, 0.1 + 0.2, D(1999, 12, 31), DT(2000, 1, 1, 0, 0, 0), None, 'say "hi", ok', ''],
        5: ['王五', 0, 123456789012, D(1900, 3, 1), DT(2024, 12, 31, 23, 59, 59), '多行\n文本'],
        8: ['赵六', 1.5e-05, 1e20],
        9: ['   '],                       # blank after trimming
        12: ['孙七', 2, 3.25, None, None, None, None, '第八列'],
        17: ['周八', 10],                # after ten blank rows in all, never ten in a row
        28: ['不应读到'],                # after ten blank rows in a row
    }
    return rows


SHEETS = [
    ('说明', {1: ['本工作簿用于测试读取']}),
    ('数据', main_sheet()),
    ('表头空格', {1: ['编号', '名称', None, '备注'], 2: [1, '甲', 'x', 'y']}),
    ('外字', {1: ['文字', '说明'], 2: ['한국', 'outside GBK'], 3: ['a?b', 'own question mark'],
            4: ['Straße', 'ß is outside GBK']}),
]


def number_text(value):
    """Shortest form with 15 significant digits, exponent written as 1E20 / 1.5E-5."""
    text = '%.15g' % value
    if 'e' in text:
        mantissa, exponent = text.split('e')
        sign = '-' if exponent.startswith('-') else ''
        text = mantissa + 'E' + sign + exponent.lstrip('+-').lstrip('0')
    return text


def cell_text(value):
    if value is None:
        return ''
    if isinstance(value, datetime.datetime):
        return value.strftime('%Y-%m-%d') if value.time() == datetime.time(0) else value.strftime('%Y-%m-%d %H:%M:%S')
    if isinstance(value, datetime.date):
        return value.strftime('%Y-%m-%d')
    if isinstance(value, (int, float)):
        return number_text(float(value)) if isinstance(value, float) else str(value)
    return value


def write_xls(path):
    book = xlwt.Workbook(encoding='utf-8')
    date_style = xlwt.easyxf(num_format_str='YYYY-MM-DD')
    stamp_style = xlwt.easyxf(num_format_str='YYYY-MM-DD HH:MM:SS')
    for name, rows in SHEETS:
        sheet = book.add_sheet(name)
        for r, cells in rows.items():
            for c, value in enumerate(cells):
                if value is None:
                    continue
                if isinstance(value, datetime.datetime):
                    sheet.write(r - 1, c, value, stamp_style)
                elif isinstance(value, datetime.date):
                    sheet.write(r - 1, c, value, date_style)
                else:
                    sheet.write(r - 1, c, value)
    book.save(path)


def write_xlsx(path):
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in SHEETS:
        sheet = book.create_sheet(name)
        for r, cells in rows.items():
            for c, value in enumerate(cells):
                if value is not None:
                    sheet.cell(row=r, column=c + 1, value=value)
    book.save(path)


def csv_field(text):
    if any(ch in text for ch in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def write_csv(path, rows, encoding, bom=b''):
    last = max(rows)
    lines = []
    for r in range(1, last + 1):
        lines.append(','.join(csv_field(cell_text(v)) for v in rows.get(r, [])))
    with open(path, 'wb') as f:
        f.write(bom + '\r\n'.join(lines).encode(encoding) + b'\r\n')


HANDMADE_PARTS = {
    '[Content_Types].xml':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '<Override PartName="/xl/styles.xml" '
        'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        '</Types>',
    '_rels/.rels':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="xl/workbook.xml"/></Relationships>',
    'xl/workbook.xml':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<workbookPr date1904="1"/>'
        '<sheets><sheet name="手工" sheetId="1" r:id="rId7"/></sheets></workbook>',
    'xl/_rels/workbook.xml.rels':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId7" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'worksheet" Target="/xl/worksheets/sheet1.xml"/>'
        '<Relationship Id="rId8" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'sharedStrings" Target="sharedStrings.xml"/>'
        '<Relationship Id="rId9" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'styles" Target="./styles.xml"/>'
        '</Relationships>',
    'xl/sharedStrings.xml':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">'
        '<si><r><rPr><b/></rPr><t>富</t></r><r><t xml:space="preserve">文本 </t></r>'
        '<rPh sb="0" eb="1"><t>フ</t></rPh></si>'
        '<si><t>&lt;&amp;&gt;</t></si></sst>',
    'xl/styles.xml':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<numFmts count="3">'
        '<numFmt numFmtId="164" formatCode="[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>'
        '<numFmt numFmtId="165" formatCode="0.00_);[Red]\\(0.00\\)"/>'
        '<numFmt numFmtId="166" formatCode="[h]:mm"/></numFmts>'
        '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
        '<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/>'
        '<xf numFmtId="166"/></cellXfs></styleSheet>',
    'xl/worksheets/sheet1.xml':
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>内联文本</t></is></c><c r="B1" t="s"><v>0</v></c>'
        '<c r="C1" t="b"><v>1</v></c><c r="D1" t="e"><v>#N/A</v></c>'
        '<c r="E1" t="str"><f>A1&amp;""</f><v>公式值</v></c><c r="F1" t="s"><v>1</v></c></row>'
        '<row><c t="inlineStr"><is><t>无引用</t></is></c><c><v>2</v></c></row>'
        '<row r="4"><c r="A4" s="1"><v>0</v></c><c r="B4" s="2"><v>45000.5</v></c>'
        '<c r="C4" s="3"><v>1234.5</v></c><c r="D4" s="4"><v>1.5</v></c>'
        '<c r="E4" t="inlineStr"><is><t xml:space="preserve">  </t></is></c><c r="F4" s="1"/></row>'
        '</sheetData></worksheet>',
}


def write_handmade_xlsx(path):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, text in HANDMADE_PARTS.items():
            z.writestr(name, text.encode('utf-8'))


if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    write_xls(os.path.join(OUT, 'excel_fixture.xls'))
    write_xlsx(os.path.join(OUT, 'excel_fixture.xlsx'))
    write_handmade_xlsx(os.path.join(OUT, 'handmade.xlsx'))
    sheets = dict(SHEETS)
    write_csv(os.path.join(OUT, 'excel_fixture.csv'), sheets['数据'], 'gbk')
    write_csv(os.path.join(OUT, 'excel_fixture_utf8.csv'), sheets['外字'], 'utf-8', b'\xef\xbb\xbf')
