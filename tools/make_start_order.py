#!/usr/bin/env python3
"""Writes apps/QelvLetter/StartOrder.txt: the program's own functions that its start runs, one
symbol a line, for the linker to place side by side (lld's --symbol-ordering-file).

The start runs some 1,800 of the program's functions, spread over all of its code; the kernel maps
a program file's pages in runs of several around each page touched, so a start whose functions lie
everywhere keeps nearly the whole code resident. Placed together they take a few runs.

The functions are the ones callgrind sees run in QelvLetter over a first start in a new program
folder and an everyday start after it (QELV_AUTOCLOSE_MS=0, offscreen), as build/shipped ships
the folder's files; an everyday start's functions come first. A name the code no longer has is
ignored by the linker, so a list that grew old only costs memory: run this again after large
changes to the start.

Usage: tools/make_start_order.py [--build DIR] [--output FILE]
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def stage_folder(build, home):
    shipped = os.path.join(build, 'shipped')
    for name in ('db/QELV_DATA3.FDB', 'db/QELV_AREA.FDB', 'qelv.xml', 'Area/LetterArea.QelvAddr'):
        target = os.path.join(home, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(shipped, name), target)
    # As the start benchmark has it: no exit question, and past the first launch's web page.
    with open(os.path.join(home, 'Config.ini'), 'wb') as ini:
        ini.write(b'[dev]\r\nQuickExit=1\r\n')
    with open(os.path.join(home, 'update.ini'), 'wb') as ini:
        ini.write(b'[web]\r\nc=2\r\n')


def functions_run(program, home, profile):
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen', QELV_AUTOCLOSE_MS='0', QELV_HOME=home,
               QELV_MESSAGE_LOG=os.path.join(home, 'messages.txt'),
               QELV_REGISTRY=os.path.join(home, 'registry.ini'), XDG_DATA_HOME=os.path.join(home, 'data'))
    subprocess.run(['valgrind', '--tool=callgrind', '--demangle=no', '--callgrind-out-file=' + profile, program],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if os.path.exists(os.path.join(home, 'messages.txt')):
        sys.exit('the start showed a message: ' + open(os.path.join(home, 'messages.txt'), encoding='utf-8').read())
    # The profile names each object and function once, "(id) name", and by "(id)" after that.
    objects, functions, names = {}, {}, []
    current = None
    for line in open(profile, encoding='utf-8', errors='replace'):
        line = line.rstrip('\n')
        match = re.match(r'^(c?ob)=\((\d+)\)(?: (.*))?$', line)
        if match:
            kind, number, name = match.groups()
            if name:
                objects[number] = name
            if kind == 'ob':
                current = objects.get(number)
            continue
        match = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?$', line)
        if match:
            kind, number, name = match.groups()
            if name:
                functions[number] = name
            if kind == 'fn' and current == program:
                names.append(functions[number])
    return [name for name in names if not name.startswith('0x')]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--output', default=os.path.join(ROOT, 'apps', 'QelvLetter', 'StartOrder.txt'))
    args = parser.parse_args()
    program = os.path.realpath(os.path.join(args.build, 'bin', 'QelvLetter'))
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, 'home')
        stage_folder(args.build, home)
        first = functions_run(program, home, os.path.join(work, 'first.out'))
        everyday = functions_run(program, home, os.path.join(work, 'everyday.out'))
    # Each start's functions by name: the profile lists them in no fixed order, and a list made
    # again after a small change then differs by that change only.
    order = sorted(set(everyday)) + sorted(set(first) - set(everyday))
    with open(args.output, 'w', encoding='utf-8') as out:
        out.write('\n'.join(order) + '\n')
    print('%d functions' % len(order))


if __name__ == '__main__':
    main()
