#!/usr/bin/env python3
"""Checks every answer in a recorder dump (GET /control/requests) for the HAL form.

usage: check_hal.py RECORDER_JSON
Every answer that was sent and not changed by a scripted fault (and is not a WebSocket
upgrade's 101 or a 204, which have no body, or a job result's octet stream) must have the type
application/hal+json and be an object whose "_links" holds only objects, "self" among them.
Prints each violation; exits 1 when there is one.
"""
import json
import sys


def problems(entry):
    if entry["status"] in (0, 101, 204) or entry["faulted"]:
        return []
    headers = {name.lower(): value for name, value in entry["responseHeaders"]}
    if headers.get("content-type") == "application/octet-stream":
        return []
    found = []
    if headers.get("content-type") != "application/hal+json":
        found.append("type %r" % headers.get("content-type"))
    try:
        body = json.loads(entry["responseBody"])
    except ValueError:
        return found + ["body is not JSON"]
    if not isinstance(body, dict):
        return found + ["body is not an object"]
    links = body.get("_links")
    if not isinstance(links, dict):
        return found + ["no _links object"]
    if not isinstance(links.get("self"), dict) or "href" not in links["self"]:
        found.append("no self link")
    found += ["_links.%s is not an object" % rel for rel, link in links.items()
              if not isinstance(link, dict)]
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        entries = json.load(f)
    bad = 0
    for entry in entries:
        for problem in problems(entry):
            print("%s %s -> %d: %s" % (entry["method"], entry["target"][:80], entry["status"],
                                       problem))
            bad += 1
    print("checked %d answers" % len(entries))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
