#!/usr/bin/python3
"""Makes the workbooks of the external data source tests and the program's test workbook.
tests/data/databind/sources.xls (python3-xlwt) and sources.xlsx (python3-openpyxl) hold the
sheets "Sheet1", "订单" and "My Sheet" with the same cells; broken.xls is not a workbook.
apps/QelvLetter/qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls is the small sample sheet
installed in the program folder.
Run from anywhere: /usr/bin/python3 tools/make_databind_fixtures.py"""
import datetime
import os

import openpyxl
import xlwt

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
OUT = os.path.join(ROOT, 'tests', 'data', 'databind')
TEST_WORKBOOK = os.path.join(ROOT, 'apps', 'QelvLetter', 'qelv_test_{B8D39A16-E518-43D8-BE6C-D19012E10B6E}.xls')

D = datetime.date

# Row numbers from 1; the third header cell is blank; row 4 is empty; rows after 6 are empty.
SHEET1 = {
    1: ['姓名', '数量', None, '日期', '单号'],
    2: ['张三', 3, 'x', D(2024, 1, 31), '123456789012345678'],
    3: ['李四', 2.5, None, D(1999, 12, 31), '000123'],
    5: ['王五', 1234567, 'z'],
    6: [None, None, None, None, None, '第六列'],
}
ORDERS = {1: ['收货地址', '修改后的收货地址'], 2: ['北京市海淀区', '上海市浦东新区'], 3: ['广州市', '']}
SPACED = {1: ['A'], 2: ['1']}
SHEETS = [('Sheet1', SHEET1), ('订单', ORDERS), ('My Sheet', SPACED)]
SAMPLE = [('Sheet1', {1: ['收件人', '电话', '地址'], 2: ['张三', '13800000000', '北京市海淀区中关村大街1号'],
                      3: ['李四', '13900000000', '上海市浦东新区世纪大道2号']})]


def write_xls(path, sheets):
    book = xlwt.Workbook(encoding='utf-8')
    date_style = xlwt.easyxf(num_format_str='yyyy-mm-dd')
    for name, rows in sheets:
        sheet = book.add_sheet(name)
        for r, cells in rows.items():
            for c, value in enumerate(cells):
                if value is None:
                    continue
                if isinstance(value, D):
                    sheet.write(r - 1, c, value, date_style)
                else:
                    sheet.write(r - 1, c, value)
    book.save(path)


def write_xlsx(path, sheets):
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in sheets:
        sheet = book.create_sheet(name)
        for r, cells in rows.items():
            for c, value in enumerate(cells):
                if value is not None:
                    cell = sheet.cell(row=r, column=c + 1, value=value)
                    if isinstance(value, D):
                        cell.number_format = 'yyyy-mm-dd'
    book.save(path)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_xls(os.path.join(OUT, 'sources.xls'), SHEETS)
    write_xlsx(os.path.join(OUT, 'sources.xlsx'), SHEETS)
    with open(os.path.join(OUT, 'broken.xls'), 'wb') as f:
        f.write(b'\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1' + b'not a workbook' * 40)
    write_xls(TEST_WORKBOOK, SAMPLE)


if __name__ == '__main__':
    main()
