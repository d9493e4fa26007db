#!/usr/bin/env python3
"""Writes Taviro's 18 skins: data/skins/<Name>.ssk (Qt style sheets) and the
small pictures each one uses, data/skins/<Name>/*.png.

Every skin styles the same list of controls from its own palette and shape
settings, so no skin forgets a control; what makes each look its own is the
palette, the gradients, the corner radii and a few rules of its own.

    python3 tools/skins/make_skins.py            # rewrites data/skins
    python3 tools/skins/make_skins.py --check    # only checks the contrast
    python3 tools/skins/make_skins.py --out DIR  # writes elsewhere

The output depends on nothing but this file. Body text must keep a contrast
of 4.5:1 with every colour it can stand on (each stop of a gradient counts),
disabled text and the progress bar's text over its chunk 3:1; the script
refuses to write a skin that falls short.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'data', 'skins'))


# --- colours -----------------------------------------------------------------

def rgb(hex_colour):
    h = hex_colour.lstrip('#')
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def luminance(hex_colour):
    def channel(c):
        c = c / 255.0
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb(hex_colour))
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def stops(value):
    """The colours of a fill: one colour, or the stops of a gradient."""
    return value if isinstance(value, (list, tuple)) else [value]


def fill(value, direction='v'):
    """A solid colour, or a gradient through evenly spread or given stops."""
    if not isinstance(value, (list, tuple)):
        return value
    x2, y2 = (0, 1) if direction == 'v' else (1, 0)
    parts = []
    for i, stop in enumerate(value):
        if isinstance(stop, tuple):
            position, colour = stop
        else:
            position, colour = i / (len(value) - 1), stop
        parts.append('stop:%g %s' % (position, colour))
    return 'qlineargradient(x1:0, y1:0, x2:%d, y2:%d, %s)' % (x2, y2, ', '.join(parts))


def mix(colour, toward, share):
    """colour moved share of the way toward another colour."""
    a, b = rgb(colour), rgb(toward)
    return '#%02x%02x%02x' % tuple(round(x + (y - x) * share) for x, y in zip(a, b))


# The bar's text stands on its chunk as well as on its ground: each chunk
# colour moves this share of the way toward the ground, so a skin's own chunk
# colour still shows while the text stays readable over it.
CHUNK_TOWARD_GROUND = 0.45


def readable_chunk(chunk, ground):
    if not isinstance(chunk, (list, tuple)):
        return mix(chunk, ground, CHUNK_TOWARD_GROUND)
    return [(stop[0], mix(stop[1], ground, CHUNK_TOWARD_GROUND)) if isinstance(stop, tuple)
            else mix(stop, ground, CHUNK_TOWARD_GROUND) for stop in stops(chunk)]


def colours_of(value):
    return [s[1] if isinstance(s, tuple) else s for s in stops(value)]


# --- pictures ----------------------------------------------------------------

def write_png(path, width, height, pixels):
    raw = b''.join(b'\x00' + bytes(pixels[y * width * 4:(y + 1) * width * 4])
                   for y in range(height))

    def chunk(tag, data):
        body = tag + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n'
                + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9))
                + chunk(b'IEND', b''))


def inside_polygon(x, y, points):
    result = False
    j = len(points) - 1
    for i in range(len(points)):
        xi, yi = points[i]
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def near_polyline(x, y, points, half_width):
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        if (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2:
            return True
    return False


_coverage = {}


def coverage(shape, width, height, covers, scale):
    """How much of each pixel a shape given in 1x coordinates covers, from
    4 x 4 samples a pixel; the same for every skin, so worked out once."""
    key = (shape, scale)
    if key not in _coverage:
        w, h, n = width * scale, height * scale, 4
        _coverage[key] = [
            sum(covers((x + (sx + 0.5) / n) / scale, (y + (sy + 0.5) / n) / scale)
                for sy in range(n) for sx in range(n)) / (n * n)
            for y in range(h) for x in range(w)]
    return _coverage[key]


def draw(shape, width, height, colour, covers, scale):
    r, g, b = rgb(colour)
    pixels = bytearray()
    for alpha in coverage(shape, width, height, covers, scale):
        pixels += bytes((r, g, b, round(255 * alpha)))
    return width * scale, height * scale, pixels


def pictures(folder, p):
    os.makedirs(folder, exist_ok=True)
    down = [(1.0, 1.5), (8.0, 1.5), (4.5, 5.5)]
    right = [(1.5, 1.0), (5.5, 4.5), (1.5, 8.0)]
    tick = [(2.2, 5.8), (4.6, 8.4), (9.0, 2.8)]
    shapes = {
        'arrow-down': ('down', 9, 7, p['arrow'], lambda x, y: inside_polygon(x, y, down)),
        'arrow-down-disabled': ('down', 9, 7, p['disabled_fg'], lambda x, y: inside_polygon(x, y, down)),
        'branch-closed': ('right', 7, 9, p['branch'], lambda x, y: inside_polygon(x, y, right)),
        'branch-open': ('down', 9, 7, p['branch'], lambda x, y: inside_polygon(x, y, down)),
        'check': ('tick', 11, 11, p['check'], lambda x, y: near_polyline(x, y, tick, 1.15)),
        'check-disabled': ('tick', 11, 11, p['disabled_fg'], lambda x, y: near_polyline(x, y, tick, 1.15)),
    }
    for name, (shape, w, h, colour, covers) in shapes.items():
        for scale, suffix in ((1, ''), (2, '@2x')):
            pw, ph, pixels = draw(shape, w, h, colour, covers, scale)
            write_png(os.path.join(folder, name + suffix + '.png'), pw, ph, pixels)


# --- the style sheet ---------------------------------------------------------

TEMPLATE = """\
/* Taviro skin "{name}": {about}
   Written by tools/skins/make_skins.py; change the palette there. */

QWidget {{ color: {text}; }}
QMainWindow, QDialog {{ background: {window}; }}
QLabel, QCheckBox {{ background: transparent; }}

QToolTip {{ background: {tip_bg}; color: {tip_fg}; border: 1px solid {tip_border}; padding: 2px 4px; }}

QMenuBar {{ background: {menubar}; color: {menubar_fg}; border-bottom: 1px solid {menubar_border}; {menubar_font} }}
QMenuBar::item {{ background: transparent; padding: 3px 8px; border-radius: {menu_item_radius}px; }}
QMenuBar::item:selected, QMenuBar::item:pressed {{ background: {menubar_sel_bg}; color: {menubar_sel_fg}; }}
QMenu {{ background: {menu_bg}; color: {menu_fg}; border: 1px solid {menu_border}; padding: 3px; }}
QMenu::item {{ background: transparent; padding: 3px 24px 3px 20px; border-radius: {menu_item_radius}px; }}
QMenu::item:selected {{ background: {menu_sel_bg}; color: {menu_sel_fg}; }}
QMenu::item:disabled {{ background: transparent; color: {menu_disabled}; }}
QMenu::separator {{ height: 1px; background: {menu_separator}; margin: 3px 8px; }}

QGroupBox {{ background: {group_bg}; border: {group_border_width}px solid {group_border}; border-radius: {group_radius}px; margin-top: 7px; {group_font} }}
QGroupBox::title {{ subcontrol-origin: margin; subcontrol-position: top left; left: 8px; padding: 0 3px; color: {title_fg}; {title_extra} }}
QGroupBox#GroupBoxEditItem {{ background: {panel_bg}; border: 2px solid {accent}; border-radius: {group_radius}px; margin-top: 0; }}

QPushButton, QToolButton {{ background: {button}; color: {button_fg}; border: 1px solid {button_border}; border-radius: {button_radius}px; padding: 1px 3px; {button_font} }}
QPushButton:hover, QToolButton:hover {{ background: {button_hover}; color: {button_hover_fg}; border-color: {button_hover_border}; }}
QPushButton:pressed, QToolButton:pressed {{ background: {button_pressed}; color: {button_pressed_fg}; }}
QPushButton:default, QPushButton:focus {{ border: {focus_width}px solid {focus}; }}
QDialogButtonBox QPushButton {{ min-width: 64px; min-height: 20px; padding: 1px 8px; }}
QPushButton:disabled, QToolButton:disabled {{ background: {disabled_bg}; color: {disabled_fg}; border-color: {disabled_border}; }}

QComboBox, QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox {{ background: {input_bg}; color: {input_fg}; border: 1px solid {input_border}; border-radius: {input_radius}px; selection-background-color: {sel_bg}; selection-color: {sel_fg}; }}
QComboBox {{ padding: 0 2px 0 4px; }}
QLineEdit {{ padding: 0 3px; }}
QComboBox:focus, QLineEdit:focus, QPlainTextEdit:focus {{ border-color: {focus}; }}
QLineEdit:read-only {{ background: {readonly_bg}; color: {input_fg}; }}
QComboBox:disabled, QLineEdit:disabled, QPlainTextEdit:disabled {{ background: {disabled_bg}; color: {disabled_fg}; border-color: {disabled_border}; }}
QComboBox QLineEdit, QComboBox QLineEdit:read-only {{ background: transparent; border: none; padding: 0; }}
QComboBox::drop-down {{ subcontrol-origin: padding; subcontrol-position: top right; width: 15px; border-left: 1px solid {dropdown_border}; background: {dropdown}; border-top-right-radius: {input_radius}px; border-bottom-right-radius: {input_radius}px; }}
QComboBox::drop-down:disabled {{ background: {disabled_bg}; border-left-color: {disabled_border}; }}
QComboBox::down-arrow {{ image: url("{name}/arrow-down.png"); }}
QComboBox::down-arrow:disabled {{ image: url("{name}/arrow-down-disabled.png"); }}
QComboBox QAbstractItemView {{ background: {list_bg}; color: {list_fg}; border: 1px solid {menu_border}; selection-background-color: {sel_bg}; selection-color: {sel_fg}; outline: none; }}

QAbstractItemView {{ background: {list_bg}; alternate-background-color: {list_alt}; color: {list_fg}; border: 1px solid {input_border}; selection-background-color: {sel_bg}; selection-color: {sel_fg}; }}
QAbstractItemView:disabled {{ background: {disabled_bg}; color: {disabled_fg}; }}
QTreeView::item:hover {{ background: {hover_bg}; color: {list_fg}; }}
QTreeView::item:selected {{ background: {sel_bg}; color: {sel_fg}; }}
QTreeView::branch:has-children:closed {{ image: url("{name}/branch-closed.png"); }}
QTreeView::branch:has-children:open {{ image: url("{name}/branch-open.png"); }}
QHeaderView {{ background: {list_bg}; }}
QHeaderView::section {{ background: {header}; color: {header_fg}; border: none; border-right: 1px solid {header_border}; border-bottom: 1px solid {header_border}; padding: 1px 4px; {header_font} }}
QAbstractScrollArea::corner {{ background: {scroll_bg}; border: none; }}

/* The bar's text lies over its chunk: the chunk stays light enough (dark in a dark skin) to read it. */
QProgressBar {{ background: {progress_bg}; border: 1px solid {progress_border}; border-radius: {progress_radius}px; color: {text}; text-align: center; }}
QProgressBar::chunk {{ background: {chunk}; border-radius: {chunk_radius}px; {chunk_extra} }}

QScrollBar:vertical {{ background: {scroll_bg}; width: 13px; margin: 0; border: none; }}
QScrollBar:horizontal {{ background: {scroll_bg}; height: 13px; margin: 0; border: none; }}
QScrollBar::handle:vertical {{ background: {handle_v}; border: 1px solid {handle_border}; border-radius: {handle_radius}px; min-height: 24px; margin: 1px; }}
QScrollBar::handle:horizontal {{ background: {handle_h}; border: 1px solid {handle_border}; border-radius: {handle_radius}px; min-width: 24px; margin: 1px; }}
QScrollBar::handle:hover {{ background: {handle_hover}; }}
QScrollBar::add-line, QScrollBar::sub-line {{ width: 0; height: 0; border: none; background: none; }}
QScrollBar::add-page, QScrollBar::sub-page {{ background: none; }}

QCheckBox {{ spacing: 5px; }}
QCheckBox::indicator {{ width: 13px; height: 13px; border: 1px solid {indicator_border}; border-radius: {indicator_radius}px; background: {indicator_bg}; }}
QCheckBox::indicator:hover {{ border-color: {focus}; }}
QCheckBox::indicator:checked {{ image: url("{name}/check.png"); }}
QCheckBox::indicator:disabled {{ background: {disabled_bg}; border-color: {disabled_border}; }}
QCheckBox::indicator:checked:disabled {{ image: url("{name}/check-disabled.png"); }}
QCheckBox:disabled {{ color: {disabled_fg}; }}
"""

# The settings every skin starts from; each skin overrides what makes it its own.
BASE = dict(
    menubar_font='', group_font='', button_font='', header_font='',
    title_extra='', chunk_extra='', extra='',
    group_border_width=1, group_radius=4, button_radius=3, input_radius=2,
    progress_radius=2, chunk_radius=1, handle_radius=4, indicator_radius=2,
    menu_item_radius=0, focus_width=1,
)


def skin(name, about, **p):
    s = dict(BASE)
    s.update(p)
    s['name'] = name
    s['about'] = about
    # Defaults that follow from the palette.
    s.setdefault('menubar_sel_fg', s['sel_fg'])
    s.setdefault('menubar_sel_bg', s['sel_bg'])
    s.setdefault('menu_sel_bg', s['sel_bg'])
    s.setdefault('menu_sel_fg', s['sel_fg'])
    s.setdefault('menu_fg', s['text'])
    s.setdefault('menubar_border', s['menu_border'])
    s.setdefault('menu_separator', s['menu_border'])
    s.setdefault('menu_disabled', s['disabled_fg'])
    s.setdefault('title_fg', s['text'])
    s.setdefault('panel_bg', s['input_bg'])
    s.setdefault('button_hover_border', s['focus'])
    s.setdefault('button_pressed_fg', s['button_fg'])
    s.setdefault('button_hover_fg', s['button_fg'])
    s.setdefault('input_fg', s['text'])
    s.setdefault('readonly_bg', s['input_bg'])
    s.setdefault('list_bg', s['input_bg'])
    s.setdefault('list_fg', s['input_fg'])
    s.setdefault('list_alt', s['list_bg'])
    s.setdefault('hover_bg', s['list_alt'])
    s.setdefault('header_fg', s['text'])
    s.setdefault('dropdown', s['button'])
    s.setdefault('dropdown_border', s['input_border'])
    s.setdefault('progress_bg', s['input_bg'])
    s.setdefault('progress_border', s['input_border'])
    s['chunk'] = readable_chunk(s['chunk'], s['progress_bg'])
    s.setdefault('handle_h', s['handle_v'])
    s.setdefault('handle_hover', s['handle_v'])
    s.setdefault('handle_border', s['button_border'])
    s.setdefault('indicator_bg', s['input_bg'])
    s.setdefault('indicator_border', s['input_border'])
    s.setdefault('arrow', s['button_fg'])
    s.setdefault('branch', s['list_fg'])
    s.setdefault('check', s['input_fg'])
    s.setdefault('disabled_border', s['disabled_fg'])
    s.setdefault('tip_border', s['menu_border'])
    return s


def pairs(s):
    """(what, text colour, fills it stands on, the contrast it needs)."""
    body = [s['window'], s['group_bg'], s['panel_bg']]
    title_ground = [s['title_bg']] if s.get('title_bg') else [s['window'], s['group_bg']]
    return [
        ('body text', s['text'], body, 4.5),
        ('group title', s['title_fg'], title_ground, 4.5),
        ('tooltip', s['tip_fg'], [s['tip_bg']], 4.5),
        ('menu bar', s['menubar_fg'], [s['menubar']], 4.5),
        ('menu bar item', s['menubar_sel_fg'], [s['menubar_sel_bg']], 4.5),
        ('menu', s['menu_fg'], [s['menu_bg']], 4.5),
        ('menu item', s['menu_sel_fg'], [s['menu_sel_bg']], 4.5),
        ('menu disabled', s['menu_disabled'], [s['menu_bg']], 3.0),
        ('button', s['button_fg'], [s['button']], 4.5),
        ('button hover', s['button_hover_fg'], [s['button_hover']], 4.5),
        ('button pressed', s['button_pressed_fg'], [s['button_pressed']], 4.5),
        ('button disabled', s['disabled_fg'], [s['disabled_bg']], 3.0),
        ('input', s['input_fg'], [s['input_bg'], s['readonly_bg']], 4.5),
        ('selection', s['sel_fg'], [s['sel_bg']], 4.5),
        ('list', s['list_fg'], [s['list_bg'], s['list_alt'], s['hover_bg']], 4.5),
        ('header', s['header_fg'], [s['header']], 4.5),
        ('progress text', s['text'], [s['progress_bg']], 4.5),
        # A few words over a moving fill, read at a glance: the bar of a
        # control, not body text.
        ('progress text on its chunk', s['text'], [s['chunk']], 3.0),
        ('disabled text', s['disabled_fg'], [s['disabled_bg'], s['window'], s['group_bg']], 3.0),
    ]


def check(s):
    problems = []
    for what, fg, grounds, need in pairs(s):
        for ground in grounds:
            for colour in colours_of(ground):
                ratio = contrast(fg, colour)
                if ratio < need:
                    problems.append('%s: %s on %s is %.2f, needs %.1f' % (what, fg, colour, ratio, need))
    return problems


def render(s):
    values = dict(s)
    for key, value in s.items():
        if isinstance(value, (list, tuple)):
            values[key] = fill(value, 'h' if key == 'handle_v' else 'v')
    if s.get('title_bg'):
        values['title_extra'] = 'background: %s; border-radius: %dpx; %s' % (
            fill(s['title_bg']), s.get('title_radius', 3), s['title_extra'])
    text = TEMPLATE.format(**values)
    if s['extra']:
        text += '\n/* Its own touches. */\n' + s['extra'].strip() + '\n'
    return text


# --- the 18 skins ------------------------------------------------------------

SKINS = [
    skin('Calmness', 'soft sage and mist, flat and quiet, rounded corners.',
         text='#24332f', window=['#eef3f0', '#e3ebe7'],
         group_bg='#f5f8f6', group_border='#b9c9c2', group_radius=7,
         title_fg='#3b5f57',
         button=['#fbfdfc', '#e4ece8'], button_fg='#24332f', button_border='#a3b8b0',
         button_radius=6, button_hover=['#ffffff', '#d9e8e1'], button_pressed=['#cfe0d8', '#dce8e2'],
         focus='#5d8c80', accent='#6f9c90',
         input_bg='#ffffff', input_border='#aebfb8', input_radius=5, readonly_bg='#f4f7f5',
         sel_bg='#4e7d71', sel_fg='#ffffff', list_alt='#f2f6f4', hover_bg='#e3eee9',
         menubar=['#f3f7f5', '#e2ebe6'], menubar_fg='#24332f', menu_bg='#fbfdfc',
         menu_border='#b3c4bd', menu_item_radius=4,
         menubar_sel_bg='#d3e4dc', menubar_sel_fg='#1c2a26',
         header=['#f6f9f7', '#e4ece8'], header_border='#c5d3cd',
         progress_radius=6, chunk=['#8cbcae', '#5f9485'], chunk_radius=5,
         scroll_bg='#edf2ef', handle_v='#c3d3cc', handle_hover='#a9c1b7', handle_border='#aec1b9',
         handle_radius=5, indicator_radius=4, arrow='#4a6660', check='#3d6a5f',
         disabled_bg='#e9eeeb', disabled_fg='#74857f',
         tip_bg='#f4faf7', tip_fg='#24332f'),

    skin('DiamondBlue', 'sapphire facets: cut, two-tone gradients on a cool ice ground.',
         text='#0f1d33', window=[(0, '#e9f0fa'), (0.5, '#dbe6f5'), (0.51, '#d2dff1'), (1, '#e4ecf8')],
         group_bg=[(0, '#f6f9fe'), (0.5, '#edf3fb'), (0.51, '#e5edf8'), (1, '#f0f5fc')],
         group_border='#7b9bc9', group_radius=2,
         title_fg='#ffffff', title_bg=[(0, '#2d5fa8'), (0.5, '#1f4b8f'), (0.51, '#153c78'), (1, '#1d4a8c')],
         title_radius=2, group_font='font-weight: bold;',
         button=[(0, '#2f66b3'), (0.49, '#2357a0'), (0.5, '#174585'), (1, '#1e5196')],
         button_fg='#ffffff', button_border='#0d2d5c', button_radius=2,
         button_hover=[(0, '#3a74c4'), (0.49, '#2c63b0'), (0.5, '#1d4f95'), (1, '#255ca6')],
         button_pressed=[(0, '#143a70'), (1, '#1d4a8c')],
         focus='#0a3a82', focus_width=2, accent='#1f4b8f',
         input_bg='#ffffff', input_border='#6d8fc0', readonly_bg='#f1f5fb',
         sel_bg='#1b4f9c', sel_fg='#ffffff', list_alt='#eef3fb', hover_bg='#dce8f8',
         menubar=[(0, '#27558f'), (0.5, '#1c467c'), (0.51, '#123766'), (1, '#1a416f')],
         menubar_fg='#ffffff', menubar_sel_bg='#ffffff', menubar_sel_fg='#123766',
         menu_bg='#f7faff', menu_border='#4f73a6',
         header=[(0, '#e7eef9'), (0.5, '#d7e3f4'), (0.51, '#c9d8ee'), (1, '#d9e4f4')],
         header_border='#93acd2', header_font='font-weight: bold;',
         chunk=[(0, '#7fb2f0'), (0.5, '#4b8ade'), (0.51, '#2f6fc4'), (1, '#3f7fd2')],
         scroll_bg='#e3ebf6', handle_v=[(0, '#5d8bcc'), (0.5, '#3d6fb7'), (0.51, '#2d5ea6'), (1, '#3a6ab0')],
         handle_hover='#2b5aa0', handle_border='#1d467f', handle_radius=1,
         arrow='#ffffff', dropdown=[(0, '#2f66b3'), (0.49, '#2357a0'), (0.5, '#174585'), (1, '#1e5196')],
         check='#174585',
         disabled_bg='#e1e7f0', disabled_fg='#66758c', disabled_border='#a9b6c9',
         tip_bg='#0f2b57', tip_fg='#ffffff'),

    skin('DiamondGreen', 'jade facets: cut, two-tone green gradients on pale mint.',
         text='#0e2a1c', window=[(0, '#eaf6ef'), (0.5, '#dcf0e4'), (0.51, '#d2eadc'), (1, '#e3f3e9')],
         group_bg=[(0, '#f6fcf8'), (0.5, '#edf8f1'), (0.51, '#e4f3ea'), (1, '#f0f9f3')],
         group_border='#6fae8b', group_radius=2,
         title_fg='#ffffff', title_bg=[(0, '#24804f'), (0.5, '#1a6d41'), (0.51, '#105a33'), (1, '#17683d')],
         title_radius=2, group_font='font-weight: bold;',
         button=[(0, '#1e7a48'), (0.49, '#186c3f'), (0.5, '#0f5a31'), (1, '#14653a')],
         button_fg='#ffffff', button_border='#0a4224', button_radius=2,
         button_hover=[(0, '#21844e'), (0.49, '#1b7644'), (0.5, '#136237'), (1, '#17703f')],
         button_pressed=[(0, '#0d4f2b'), (1, '#15653a')],
         focus='#0b5a30', focus_width=2, accent='#1a6d41',
         input_bg='#ffffff', input_border='#63a17f', readonly_bg='#f0f8f3',
         sel_bg='#167040', sel_fg='#ffffff', list_alt='#eef8f2', hover_bg='#d9f0e3',
         menubar=[(0, '#1e7546'), (0.5, '#16643a'), (0.51, '#0d5230'), (1, '#135e37')],
         menubar_fg='#ffffff', menubar_sel_bg='#ffffff', menubar_sel_fg='#0d5230',
         menu_bg='#f7fdf9', menu_border='#3f8a60',
         header=[(0, '#e6f5ec'), (0.5, '#d4eede'), (0.51, '#c6e7d3'), (1, '#d6efe0')],
         header_border='#86c09e', header_font='font-weight: bold;',
         chunk=[(0, '#7fdca6'), (0.5, '#3fbf75'), (0.51, '#27a35c'), (1, '#36b56b')],
         scroll_bg='#e2f2e8', handle_v=[(0, '#4fae79'), (0.5, '#33945e'), (0.51, '#23834f'), (1, '#2e8d58')],
         handle_hover='#1f7d49', handle_border='#14633a', handle_radius=1,
         arrow='#ffffff', dropdown=[(0, '#1e7a48'), (0.49, '#186c3f'), (0.5, '#0f5a31'), (1, '#14653a')],
         check='#116236',
         disabled_bg='#e0ece5', disabled_fg='#5f7a6b', disabled_border='#a3c0af',
         tip_bg='#0d4024', tip_fg='#ffffff'),

    skin('GlassGreen', 'clear green glass: glossy highlights, soft rounded panes.',
         text='#0f2e22', window=['#dff3ea', '#c6e8d8'],
         group_bg=[(0, '#f4fbf8'), (0.45, '#e6f6ee'), (0.46, '#d9f0e4'), (1, '#e9f7f0')],
         group_border='#8fcbb0', group_radius=9,
         title_fg='#0e5a3c',
         button=[(0, '#f5fffa'), (0.45, '#d4f2e3'), (0.46, '#b5e6cd'), (1, '#cdeedd')],
         button_fg='#0d3a28', button_border='#5fae8a', button_radius=10,
         button_hover=[(0, '#ffffff'), (0.45, '#dcf7e9'), (0.46, '#a6e3c4'), (1, '#c4ecd8')],
         button_pressed=[(0, '#a9dcc2'), (1, '#c9ecd9')],
         focus='#1f9a68', accent='#3fae80',
         input_bg='#fbfffd', input_border='#7fc2a3', input_radius=8, readonly_bg='#f0faf5',
         sel_bg='#167a52', sel_fg='#ffffff', list_alt='#eefaf4', hover_bg='#d7f2e5',
         menubar=[(0, '#f2fcf7'), (0.5, '#d4f1e3'), (0.51, '#bfe8d4'), (1, '#d1f0e1')],
         menubar_fg='#0d3a28', menubar_sel_bg='#1a7f56', menubar_sel_fg='#ffffff',
         menu_bg='#f6fdf9', menu_border='#7fc2a3', menu_item_radius=6,
         header=[(0, '#f4fdf8'), (0.5, '#ddf4e8'), (0.51, '#c9ecda'), (1, '#dbf3e6')],
         header_border='#9fd2ba',
         progress_radius=7, chunk=[(0, '#b6f0d2'), (0.45, '#5fcf98'), (0.46, '#34b878'), (1, '#52c98e')],
         chunk_radius=6,
         scroll_bg='#e3f5ec', handle_v=[(0, '#d8f5e7'), (0.5, '#a9e0c5'), (0.51, '#92d6b5'), (1, '#b4e5cc')],
         handle_hover='#8fd4b2', handle_border='#6fb993', handle_radius=6,
         indicator_radius=4, arrow='#1c6b4a', check='#127048',
         disabled_bg='#e2f1ea', disabled_fg='#5d7c6f', disabled_border='#a6cdbb',
         tip_bg='#eafbf2', tip_fg='#0d3a28'),

    skin('Longhorn', 'dark glass chrome above a light, airy working area.',
         text='#1b2230', window=['#f1f4f9', '#dde3ec'],
         group_bg='#fafbfd', group_border='#a9b4c6', group_radius=4,
         title_fg='#1e3f73',
         button=[(0, '#fdfdfe'), (0.48, '#eef1f5'), (0.49, '#dde3ea'), (1, '#e9edf2')],
         button_fg='#1b2230', button_border='#7d8797', button_radius=3,
         button_hover=[(0, '#f4fbff'), (0.48, '#dff2fd'), (0.49, '#bfe3fa'), (1, '#d5eefc')],
         button_pressed=[(0, '#b3d9f3'), (1, '#cfe7f8')],
         button_hover_border='#3c7fb1', focus='#3c7fb1', accent='#3c7fb1',
         input_bg='#ffffff', input_border='#9aa5b6', readonly_bg='#f6f8fb',
         sel_bg='#2f6da3', sel_fg='#ffffff', list_alt='#f3f6fa', hover_bg='#e3eef8',
         menubar=[(0, '#4a5566'), (0.5, '#2b3442'), (0.51, '#1b222d'), (1, '#252e3b')],
         menubar_fg='#ffffff', menubar_sel_bg=[(0, '#4f6d92'), (1, '#3a5a82')], menubar_sel_fg='#ffffff',
         menubar_border='#0f141b',
         menu_bg='#fbfcfd', menu_border='#4a5566',
         header=[(0, '#3e4856'), (0.5, '#2a323e'), (0.51, '#1d242e'), (1, '#262e39')],
         header_fg='#ffffff', header_border='#111720',
         chunk=[(0, '#8ad47a'), (0.5, '#4cae3c'), (0.51, '#389a2a'), (1, '#46a936')],
         scroll_bg='#e8ecf2', handle_v=[(0, '#f7f8fa'), (1, '#d3d9e2')], handle_hover='#c9dff0',
         handle_border='#8792a3',
         arrow='#2b3442', check='#1e3f73',
         disabled_bg='#e6e9ee', disabled_fg='#6b7380', disabled_border='#b4bac4',
         tip_bg='#1d242e', tip_fg='#ffffff'),

    skin('MacOS', 'aqua: light pinstripe grey, pill buttons and gel-blue highlights.',
         text='#1d1d1f', window=['#ececec', '#e3e3e3'],
         group_bg='#f2f2f2', group_border='#c4c4c4', group_radius=6,
         title_fg='#1d1d1f', group_font='font-weight: bold;',
         button=[(0, '#ffffff'), (0.5, '#f3f3f3'), (0.51, '#e6e6e6'), (1, '#f5f5f5')],
         button_fg='#1d1d1f', button_border='#a6a6a6', button_radius=11,
         button_hover=[(0, '#ffffff'), (0.5, '#eef5ff'), (0.51, '#dbe9fd'), (1, '#eef5ff')],
         button_pressed=[(0, '#2e6cc9'), (0.5, '#2563c2'), (0.51, '#1953b0'), (1, '#2a66c0')],
         button_pressed_fg='#ffffff',
         focus='#3b82f0', focus_width=2, accent='#3b82f0',
         input_bg='#ffffff', input_border='#b5b5b5', input_radius=4, readonly_bg='#f7f7f7',
         sel_bg='#1f63c7', sel_fg='#ffffff', list_alt='#f2f5fa', hover_bg='#e5eefb',
         menubar=['#f9f9f9', '#e6e6e6'], menubar_fg='#1d1d1f',
         menubar_sel_bg='#2a6ad3', menubar_sel_fg='#ffffff',
         menu_bg='#f9f9f9', menu_border='#b7b7b7', menu_item_radius=4,
         header=['#ffffff', '#ececec'], header_border='#c9c9c9',
         progress_radius=7, chunk=[(0, '#a9cdfa'), (0.5, '#5a9af2'), (0.51, '#3a83ea'), (1, '#6aa6f5')],
         chunk_radius=6,
         scroll_bg='#f2f2f2', handle_v='#c1c1c1', handle_hover='#9e9e9e', handle_border='#b0b0b0',
         handle_radius=5,
         dropdown=[(0, '#78b0f5'), (0.5, '#4a8ff0'), (0.51, '#2f78e6'), (1, '#5c9cf2')],
         dropdown_border='#3a74c9', arrow='#ffffff', indicator_radius=4, check='#1f63c7',
         disabled_bg='#ebebeb', disabled_fg='#767676', disabled_border='#c6c6c6',
         tip_bg='#fdfdd8', tip_fg='#1d1d1f'),

    skin('MP10', 'media player night: black glass, cool blue glow.',
         text='#e7edf5', window=['#22272f', '#14181d'],
         group_bg='#1b2027', group_border='#3a4554', group_radius=5,
         title_fg='#7cc4ff',
         button=[(0, '#3a4350'), (0.5, '#2a313b'), (0.51, '#1f252d'), (1, '#262d36')],
         button_fg='#f2f6fb', button_border='#0b0e12', button_radius=4,
         button_hover=[(0, '#34506e'), (0.5, '#24405e'), (0.51, '#1a3552'), (1, '#21405f')],
         button_hover_border='#4aa8ff',
         button_pressed=[(0, '#12283d'), (1, '#1c3a58')],
         focus='#4aa8ff', accent='#4aa8ff',
         input_bg='#0f1216', input_border='#3d4856', readonly_bg='#161a20', input_fg='#e7edf5',
         sel_bg='#1f6fbf', sel_fg='#ffffff', list_alt='#161a20', hover_bg='#1d2a3a',
         menubar=['#2a3039', '#171b21'], menubar_fg='#e7edf5',
         menubar_sel_bg='#1f6fbf', menubar_sel_fg='#ffffff', menubar_border='#000000',
         menu_bg='#1a1f26', menu_fg='#e7edf5', menu_border='#3d4856',
         header=['#2e3540', '#1c2128'], header_fg='#cfe6ff', header_border='#0b0e12',
         progress_bg='#0c0f13', progress_border='#34404e',
         chunk=[(0, '#8fd0ff'), (0.5, '#3b9cf0'), (0.51, '#1f80d8'), (1, '#2a8ce4')],
         scroll_bg='#14181d', handle_v=['#3a4350', '#2a313b'], handle_hover='#3b5876',
         handle_border='#0b0e12',
         arrow='#9fd2ff', branch='#9fd2ff', check='#7cc4ff', indicator_bg='#0f1216', indicator_border='#5a6878',
         disabled_bg='#1c2026', disabled_fg='#8792a0', disabled_border='#323a45',
         tip_bg='#0f1216', tip_fg='#e7edf5', tip_border='#4aa8ff'),

    skin('MSN', 'messenger sky: white and light blue, friendly round buttons, green go.',
         text='#15304f', window=['#f4f9ff', '#dcebfb'],
         group_bg='#ffffff', group_border='#9cc2ea', group_radius=6,
         title_fg='#ffffff', title_bg=['#2f73bd', '#215f9f'], title_radius=6,
         button=['#ffffff', '#e3effb'], button_fg='#15304f', button_border='#7faedd',
         button_radius=8, button_hover=['#ffffff', '#d2e7fb'], button_pressed=['#bcd9f6', '#d8eafb'],
         focus='#2f7dcc', accent='#2f7dcc',
         input_bg='#ffffff', input_border='#9cc2ea', input_radius=4, readonly_bg='#f5f9fe',
         sel_bg='#2a6fb8', sel_fg='#ffffff', list_alt='#f1f7fe', hover_bg='#e0eefc',
         menubar=['#f2f8ff', '#c6def6'], menubar_fg='#15304f', menubar_border='#7faedd',
         menubar_sel_bg='#2a6fb8', menubar_sel_fg='#ffffff',
         menu_bg='#ffffff', menu_border='#7faedd', menu_item_radius=4,
         menu_sel_bg='#dcecfc', menu_sel_fg='#12345a',
         header=['#eaf4fe', '#cfe3f8'], header_fg='#15304f', header_border='#a9cbee',
         progress_radius=6, chunk=['#9be07a', '#56b83a'], chunk_radius=5,
         scroll_bg='#eef5fd', handle_v=['#d8eafb', '#b4d4f3'], handle_hover='#a7cdf2',
         handle_border='#86b3e0', handle_radius=5,
         indicator_radius=3, arrow='#2f6fb0', check='#2a8a1c',
         disabled_bg='#e9eff6', disabled_fg='#687d94', disabled_border='#b9c9da',
         tip_bg='#ffffff', tip_fg='#15304f', tip_border='#2f7dcc'),

    skin('OneBlue', 'one blue in many shades: flat, square, no gradients.',
         text='#0b2545', window='#dbe7f4',
         group_bg='#e8f0f9', group_border='#8fb0d6', group_border_width=1, group_radius=0,
         title_fg='#0b2545',
         button='#1d4f8a', button_fg='#ffffff', button_border='#1d4f8a', button_radius=0,
         button_hover='#2a62a6', button_pressed='#113763',
         focus='#0b2545', accent='#1d4f8a',
         input_bg='#f7fafd', input_border='#6f95c2', input_radius=0, readonly_bg='#eef4fa',
         sel_bg='#1d4f8a', sel_fg='#ffffff', list_alt='#edf3fa', hover_bg='#d3e2f2',
         menubar='#1d4f8a', menubar_fg='#ffffff', menubar_border='#113763',
         menubar_sel_bg='#dbe7f4', menubar_sel_fg='#0b2545',
         menu_bg='#f7fafd', menu_border='#1d4f8a',
         header='#b9cfe8', header_fg='#0b2545', header_border='#8fb0d6',
         progress_radius=0, chunk='#2a62a6', chunk_radius=0,
         scroll_bg='#e8f0f9', handle_v='#8fb0d6', handle_hover='#6f95c2', handle_border='#6f95c2',
         handle_radius=0, indicator_radius=0,
         dropdown='#1d4f8a', dropdown_border='#1d4f8a', arrow='#ffffff', check='#1d4f8a',
         disabled_bg='#d2dde9', disabled_fg='#53657c', disabled_border='#a9bcd2',
         tip_bg='#0b2545', tip_fg='#ffffff', tip_border='#0b2545'),

    skin('Silver', 'brushed metal: cool silver gradients, crisp grey lines.',
         text='#1a1d22', window=['#f4f5f7', '#d9dce1'],
         group_bg=['#fbfbfc', '#eceef1'], group_border='#a4abb5',
         button=[(0, '#ffffff'), (0.5, '#eceef1'), (1, '#cfd3d9')], button_fg='#1a1d22',
         button_border='#8b929c',
         button_hover=[(0, '#ffffff'), (1, '#dfe6ef')], button_pressed=['#c3c9d1', '#d6dbe1'],
         focus='#3b6fb6', accent='#6f7a89',
         input_bg='#ffffff', input_border='#8b929c', readonly_bg='#f5f6f8',
         sel_bg='#3b6fb6', sel_fg='#ffffff', list_alt='#f1f3f6', hover_bg='#e3e9f1',
         menubar=['#fdfdfe', '#d4d8de'], menubar_fg='#1a1d22', menubar_border='#9aa1ab',
         menu_bg='#fbfbfc', menu_border='#8b929c', menu_separator='#c3c8cf',
         header=['#fdfdfe', '#d4d8de'], header_border='#b0b6bf',
         chunk=['#9fb9dc', '#3b6fb6'],
         scroll_bg='#e4e6e9', handle_v=['#fdfdfe', '#c3c8cf'], handle_border='#8b929c',
         handle_hover='#d7dee8', arrow='#2d3339', check='#2d3339',
         disabled_bg='#e6e8eb', disabled_fg='#6c737c', disabled_border='#b7bcc3',
         tip_bg='#fffbe6', tip_fg='#1a1d22'),

    skin('SportsBlack', 'carbon black with racing red, bold and sharp.',
         text='#f3f3f3', window=['#1c1c1c', '#0e0e0e'],
         group_bg='#161616', group_border='#3a3a3a', group_radius=0, group_border_width=1,
         title_fg='#ffffff', title_bg='#c8102e', title_radius=0, group_font='font-weight: bold;',
         button=[(0, '#3a3a3a'), (0.5, '#262626'), (0.51, '#1a1a1a'), (1, '#222222')],
         button_fg='#ffffff', button_border='#000000', button_radius=0, button_font='font-weight: bold;',
         button_hover=[(0, '#b50e29'), (1, '#8c0a1f')], button_hover_border='#ff3b52',
         button_pressed=['#6e0818', '#8c0a1f'],
         focus='#ff3b52', focus_width=2, accent='#c8102e',
         input_bg='#0a0a0a', input_border='#4a4a4a', input_radius=0, readonly_bg='#121212',
         input_fg='#f3f3f3',
         sel_bg='#c8102e', sel_fg='#ffffff', list_alt='#141414', hover_bg='#2a1418',
         menubar=['#2a2a2a', '#111111'], menubar_fg='#ffffff', menubar_border='#c8102e',
         menubar_sel_bg='#c8102e', menubar_sel_fg='#ffffff', menubar_font='font-weight: bold;',
         menu_bg='#151515', menu_fg='#f3f3f3', menu_border='#c8102e',
         header=['#2e2e2e', '#1a1a1a'], header_fg='#ffffff', header_border='#000000',
         header_font='font-weight: bold;',
         progress_bg='#050505', progress_border='#3a3a3a', progress_radius=0,
         chunk=[(0, '#ff5a6e'), (0.5, '#e0193a'), (0.51, '#b50e29'), (1, '#d0142f')], chunk_radius=0,
         scroll_bg='#111111', handle_v=['#3a3a3a', '#262626'], handle_hover='#8c0a1f',
         handle_border='#000000', handle_radius=0, indicator_radius=0,
         arrow='#ff5a6e', branch='#ff5a6e', check='#ff5a6e', indicator_bg='#0a0a0a',
         indicator_border='#6a6a6a',
         disabled_bg='#1e1e1e', disabled_fg='#8f8f8f', disabled_border='#333333',
         tip_bg='#c8102e', tip_fg='#ffffff', tip_border='#000000'),

    skin('SportsBlue', 'stadium blue and signal yellow, bold and punchy.',
         text='#0a1f44', window=['#f1f5fc', '#dde7f7'],
         group_bg='#ffffff', group_border='#0d3b8c', group_border_width=2, group_radius=0,
         title_fg='#0a1f44', title_bg='#ffcc00', title_radius=0, group_font='font-weight: bold;',
         button=[(0, '#1552c4'), (0.5, '#0d44a8'), (0.51, '#0a3a92'), (1, '#0d3f9c')],
         button_fg='#ffffff', button_border='#06255e', button_radius=2, button_font='font-weight: bold;',
         button_hover=['#ffd633', '#ffc400'], button_hover_fg='#0a1f44', button_hover_border='#06255e',
         button_pressed=['#e0ad00', '#ffcc00'], button_pressed_fg='#0a1f44',
         focus='#ffb300', focus_width=2, accent='#0d44a8',
         input_bg='#ffffff', input_border='#0d3b8c', input_radius=0, readonly_bg='#f3f6fc',
         sel_bg='#0d44a8', sel_fg='#ffffff', list_alt='#eef3fc', hover_bg='#fff4c2',
         menubar=['#1552c4', '#0a3a92'], menubar_fg='#ffffff', menubar_border='#ffcc00',
         menubar_sel_bg='#ffcc00', menubar_sel_fg='#0a1f44', menubar_font='font-weight: bold;',
         menu_bg='#ffffff', menu_border='#0d3b8c', menu_sel_bg='#ffcc00', menu_sel_fg='#0a1f44',
         header=['#1552c4', '#0a3a92'], header_fg='#ffffff', header_border='#06255e',
         header_font='font-weight: bold;',
         progress_border='#0d3b8c', progress_radius=0,
         chunk=[(0, '#ffe066'), (0.5, '#ffcc00'), (0.51, '#f2b800'), (1, '#ffcc00')], chunk_radius=0,
         scroll_bg='#e6edf9', handle_v=['#1552c4', '#0a3a92'], handle_hover='#ffcc00',
         handle_border='#06255e', handle_radius=0, indicator_radius=0,
         arrow='#ffffff', check='#0d44a8',
         disabled_bg='#e3e8f0', disabled_fg='#5f6b80', disabled_border='#b3bdcc',
         tip_bg='#ffcc00', tip_fg='#0a1f44', tip_border='#0a1f44'),

    skin('Midsummer', 'sunlit meadow: warm gold light, leaf-green highlights.',
         text='#332a10', window=['#fffbe8', '#fcefc0'],
         group_bg='#fffdf3', group_border='#e0c46a', group_radius=8,
         title_fg='#2f5d12', group_font='font-weight: bold;',
         button=['#fff6cf', '#ffd966'], button_fg='#3b2f0b', button_border='#d1a21c',
         button_radius=7, button_hover=['#fffbe6', '#ffe48f'], button_hover_border='#5b9a2a',
         button_pressed=['#f2c53d', '#ffd966'],
         focus='#5b9a2a', accent='#5b9a2a',
         input_bg='#fffef8', input_border='#d8b752', input_radius=5, readonly_bg='#fffaea',
         sel_bg='#3f7d1c', sel_fg='#ffffff', list_alt='#fff8de', hover_bg='#eef6d9',
         menubar=['#fff3c4', '#ffd966'], menubar_fg='#3b2f0b', menubar_border='#d1a21c',
         menubar_sel_bg='#3f7d1c', menubar_sel_fg='#ffffff',
         menu_bg='#fffdf3', menu_border='#d1a21c', menu_item_radius=5,
         header=['#fff7d6', '#fde6a0'], header_fg='#3b2f0b', header_border='#e6ca7a',
         progress_radius=7, chunk=['#a8dd6f', '#5b9a2a'], chunk_radius=6,
         scroll_bg='#fff6d8', handle_v=['#ffe48f', '#f5c842'], handle_hover='#a8dd6f',
         handle_border='#d1a21c', handle_radius=6, indicator_radius=4,
         arrow='#5a4510', check='#3f7d1c',
         disabled_bg='#f6efd6', disabled_fg='#7a6f4e', disabled_border='#d9cda4',
         tip_bg='#3f7d1c', tip_fg='#ffffff', tip_border='#2f5d12'),

    skin('Emerald', 'deep emerald jewel with a gold trim.',
         text='#ecf7f0', window=['#0f4a35', '#0a3325'],
         group_bg='#0c3f2d', group_border='#c9a64a', group_radius=6,
         title_fg='#f2d27a',
         button=[(0, '#1b6b4d'), (0.5, '#13573e'), (0.51, '#0e4a34'), (1, '#125239')],
         button_fg='#fdf8e8', button_border='#c9a64a', button_radius=5,
         button_hover=[(0, '#1f7a58'), (0.5, '#186a4c'), (0.51, '#125a40'), (1, '#166246')],
         button_hover_border='#f2d27a',
         button_pressed=['#0a3527', '#0e4a34'],
         focus='#f2d27a', accent='#c9a64a',
         input_bg='#082a1e', input_border='#5f9c82', readonly_bg='#0a3024', input_fg='#ecf7f0',
         sel_bg='#c9a64a', sel_fg='#1b1404', list_alt='#0b3024', hover_bg='#145c42',
         menubar=['#166145', '#0d4230'], menubar_fg='#fdf8e8', menubar_border='#c9a64a',
         menubar_sel_bg='#c9a64a', menubar_sel_fg='#1b1404',
         menu_bg='#0c3a2a', menu_fg='#ecf7f0', menu_border='#c9a64a', menu_item_radius=3,
         header=['#176045', '#0e4a34'], header_fg='#f2d27a', header_border='#082a1e',
         progress_bg='#061f16', progress_border='#5f9c82', progress_radius=5,
         chunk=['#f6dd8f', '#c9a64a'], chunk_radius=4,
         scroll_bg='#0a3024', handle_v=['#1f7a58', '#145c42'], handle_hover='#c9a64a',
         handle_border='#062117', handle_radius=5, indicator_radius=3,
         arrow='#f2d27a', branch='#f2d27a', check='#f2d27a', indicator_bg='#082a1e',
         indicator_border='#9cc9b4',
         disabled_bg='#103a2b', disabled_fg='#94b8a8', disabled_border='#2f5c4a',
         tip_bg='#f2d27a', tip_fg='#1b1404', tip_border='#0a3325'),

    skin('Warm', 'cosy paper and terracotta: warm cream, clay buttons.',
         text='#3a2418', window=['#fbf3e9', '#f1e2cf'],
         group_bg='#fdf8f1', group_border='#d8b99a', group_radius=5,
         title_fg='#8a3b18',
         button=['#b85a30', '#9a4521'], button_fg='#ffffff', button_border='#73321a',
         button_radius=4, button_hover=['#a64c25', '#8a3b1b'], button_hover_border='#5a2612',
         button_pressed=['#7a3519', '#8a3b1b'],
         focus='#8f4122', accent='#b95a30',
         input_bg='#fffcf8', input_border='#cfae8c', input_radius=3, readonly_bg='#fbf4ea',
         sel_bg='#9c4a24', sel_fg='#ffffff', list_alt='#fbf1e6', hover_bg='#f6e3d2',
         menubar=['#f7e6d2', '#ecd2b4'], menubar_fg='#3a2418', menubar_border='#cfae8c',
         menubar_sel_bg='#9c4a24', menubar_sel_fg='#ffffff',
         menu_bg='#fffaf3', menu_border='#cfae8c',
         header=['#f8eadb', '#ecd5bb'], header_fg='#3a2418', header_border='#dcc0a2',
         chunk=['#e89a6c', '#b95a30'],
         scroll_bg='#f6ebdd', handle_v=['#e9cfb3', '#d9b591'], handle_hover='#d9774b',
         handle_border='#bf9671',
         dropdown=['#b85a30', '#9a4521'], dropdown_border='#73321a', arrow='#ffffff', check='#9c4a24',
         disabled_bg='#efe4d7', disabled_fg='#7d6657', disabled_border='#d3c1ae',
         tip_bg='#3a2418', tip_fg='#fdf3e7', tip_border='#3a2418'),

    skin('XPBlue', 'a classic desktop in blue: beige dialogs, rounded white buttons, green progress blocks.',
         text='#000000', window='#ece9d8',
         group_bg='#ece9d8', group_border='#d0d0bf', group_radius=3,
         title_fg='#0046d5',
         button=[(0, '#ffffff'), (0.85, '#ecebe6'), (1, '#d6d0c5')], button_fg='#000000',
         button_border='#003c74', button_radius=3,
         button_hover=[(0, '#fffef6'), (0.85, '#f5f2e3'), (1, '#e8dfb8')], button_hover_border='#e5a01a',
         button_pressed=['#e2e0d6', '#f1efe9'],
         focus='#316ac5', accent='#0054e3',
         input_bg='#ffffff', input_border='#7f9db9', input_radius=0, readonly_bg='#ffffff',
         sel_bg='#316ac5', sel_fg='#ffffff',
         menubar=['#2566d4', '#0848bd'], menubar_fg='#ffffff', menubar_border='#003c74',
         menubar_sel_bg='#ffffff', menubar_sel_fg='#0a246a',
         menu_bg='#ffffff', menu_border='#8a867a', menu_separator='#aca899',
         header=['#ffffff', '#ebeadb'], header_fg='#000000', header_border='#c7c5b2',
         progress_bg='#ffffff', progress_border='#686868', progress_radius=3,
         chunk=['#6fe06a', '#2fb838'], chunk_radius=0, chunk_extra='width: 7px; margin: 1px;',
         scroll_bg='#f4f3ee', handle_v=['#c8d7fb', '#b1c8f7'], handle_hover='#d9e5fd',
         handle_border='#9db7e8', handle_radius=3,
         dropdown=['#c0d3fb', '#9db9f3'], dropdown_border='#9db7e8', arrow='#4d6185',
         check='#21a121', indicator_border='#1c5180', indicator_radius=0,
         disabled_bg='#f5f4ea', disabled_fg='#7a7864', disabled_border='#c9c7ba',
         tip_bg='#ffffe1', tip_fg='#000000', tip_border='#000000'),

    skin('XPGreen', 'the same classic desktop in olive green.',
         text='#000000', window='#ededdb',
         group_bg='#ededdb', group_border='#c2c6a4', group_radius=3,
         title_fg='#4a5a1c',
         button=[(0, '#ffffff'), (0.85, '#edeee2'), (1, '#d3d6bf')], button_fg='#000000',
         button_border='#4d5d1f', button_radius=3,
         button_hover=[(0, '#fffef6'), (0.85, '#f4f4e0'), (1, '#e1e6b7')], button_hover_border='#c9a400',
         button_pressed=['#e0e1d3', '#f0f0e6'],
         focus='#7c8c4a', accent='#7c8c4a',
         input_bg='#ffffff', input_border='#a4ab7f', input_radius=0, readonly_bg='#ffffff',
         sel_bg='#5d6f26', sel_fg='#ffffff',
         menubar=['#bcc98b', '#97a65f'], menubar_fg='#1d2408', menubar_border='#6d7b3a',
         menubar_sel_bg='#4d5d1f', menubar_sel_fg='#ffffff',
         menu_bg='#ffffff', menu_border='#8a8d72', menu_separator='#b4b798',
         menu_sel_bg='#5d6f26', menu_sel_fg='#ffffff',
         header=['#ffffff', '#ebecd8'], header_fg='#000000', header_border='#c5c8a8',
         progress_bg='#ffffff', progress_border='#686868', progress_radius=3,
         chunk=['#b9d46b', '#84a52c'], chunk_radius=0, chunk_extra='width: 7px; margin: 1px;',
         scroll_bg='#f4f4ec', handle_v=['#dfe6bf', '#c7d19a'], handle_hover='#e8eed0',
         handle_border='#a4ad76', handle_radius=3,
         dropdown=['#dfe6bf', '#c1cc8e'], dropdown_border='#a4ad76', arrow='#4d5d1f',
         check='#4d7a10', indicator_border='#4d5d1f', indicator_radius=0,
         disabled_bg='#f4f4ea', disabled_fg='#77785e', disabled_border='#c8c9b4',
         tip_bg='#ffffe1', tip_fg='#000000', tip_border='#000000'),

    skin('XPSilver', 'the same classic desktop in metallic silver and lavender grey.',
         text='#000000', window='#eeeef3',
         group_bg='#eeeef3', group_border='#c4c4d0', group_radius=3,
         title_fg='#3d3f5e',
         button=[(0, '#ffffff'), (0.8, '#ededf2'), (1, '#d2d2dc')], button_fg='#000000',
         button_border='#5c5e74', button_radius=3,
         button_hover=[(0, '#ffffff'), (0.8, '#f1f1f6'), (1, '#dcdcea')], button_hover_border='#e5a01a',
         button_pressed=['#dcdce4', '#f0f0f4'],
         focus='#7a7ea3', accent='#7a7ea3',
         input_bg='#ffffff', input_border='#a5a5bb', input_radius=0, readonly_bg='#ffffff',
         sel_bg='#5a5e86', sel_fg='#ffffff',
         menubar=['#f7f7fa', '#c9cad6'], menubar_fg='#000000', menubar_border='#9c9db0',
         menubar_sel_bg='#5a5e86', menubar_sel_fg='#ffffff',
         menu_bg='#ffffff', menu_border='#8f8fa3', menu_separator='#c1c1cc',
         header=['#ffffff', '#e4e4ec'], header_fg='#000000', header_border='#c8c8d4',
         progress_bg='#ffffff', progress_border='#686868', progress_radius=3,
         chunk=['#9cc2f0', '#5b8fd4'], chunk_radius=0, chunk_extra='width: 7px; margin: 1px;',
         scroll_bg='#f3f3f7', handle_v=['#f4f4f8', '#d3d3de'], handle_hover='#e8e8f0',
         handle_border='#a5a5bb', handle_radius=3,
         dropdown=['#f4f4f8', '#cfcfdb'], dropdown_border='#a5a5bb', arrow='#3d3f5e',
         check='#3d3f5e', indicator_border='#5c5e74', indicator_radius=0,
         disabled_bg='#f4f4f7', disabled_fg='#74748a', disabled_border='#cacad6',
         tip_bg='#ffffe1', tip_fg='#000000', tip_border='#000000'),
]


def main():
    args = sys.argv[1:]
    only_check = '--check' in args
    out = args[args.index('--out') + 1] if '--out' in args else OUT
    failed = False
    for s in SKINS:
        for problem in check(s):
            print('%s: %s' % (s['name'], problem))
            failed = True
    if failed:
        return 1
    if only_check:
        return 0
    os.makedirs(out, exist_ok=True)
    for s in SKINS:
        with open(os.path.join(out, s['name'] + '.ssk'), 'w', encoding='utf-8', newline='\n') as f:
            f.write(render(s))
        pictures(os.path.join(out, s['name']), s)
    return 0


if __name__ == '__main__':
    sys.exit(main())
