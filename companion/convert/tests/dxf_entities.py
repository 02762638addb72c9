"""Lists the model-space entities of a DXF file as ezdxf reads them.

Prints one line per entity: its type and its defining numbers (LINE: start
and end; ARC: centre, radius, start and end angle; CIRCLE: centre, radius;
POLYLINE/LWPOLYLINE: vertex count; SPLINE: control point count), then a
line "audit ERRORS" (what ezdxf repairs silently is
not counted). Exits 1 when ezdxf cannot read the file.
"""
import sys

import ezdxf


def main(path):
    try:
        doc = ezdxf.readfile(path)
    except (IOError, ezdxf.DXFStructureError) as e:
        print("unreadable", e)
        return 1
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            s, t2 = e.dxf.start, e.dxf.end
            print("LINE %.4f %.4f %.4f %.4f" % (s.x, s.y, t2.x, t2.y))
        elif t == "ARC":
            c = e.dxf.center
            print("ARC %.4f %.4f %.4f %.3f %.3f" % (c.x, c.y, e.dxf.radius, e.dxf.start_angle, e.dxf.end_angle))
        elif t == "CIRCLE":
            c = e.dxf.center
            print("CIRCLE %.4f %.4f %.4f" % (c.x, c.y, e.dxf.radius))
        elif t == "LWPOLYLINE":
            print("LWPOLYLINE %d" % len(e))
        elif t == "POLYLINE":
            print("POLYLINE %d" % len(list(e.vertices)))
        elif t == "SPLINE":
            print("SPLINE %d" % len(e.control_points))
        else:
            print(t)
    auditor = doc.audit()
    print("audit %d" % len(auditor.errors))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
