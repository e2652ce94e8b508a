#!/usr/bin/python3
"""Reads a mail message (a file, or stdin) with Python's email package and
its strict policy, and prints what a reader sees as JSON: the headers decoded,
the body text and every attachment (name, media type, bytes in hex).  A
defect or a parse error ends with status 1 and says why on stderr."""
import email, email.policy, json, sys

data = open(sys.argv[1], "rb").read() if len(sys.argv) > 1 else sys.stdin.buffer.read()
try:
    msg = email.message_from_bytes(data, policy=email.policy.strict)
    out = {"headers": {}, "addresses": {}, "defects": [], "attachments": []}
    for name in ("From", "To", "Cc", "Bcc", "Subject", "Date", "Message-ID", "MIME-Version"):
        values = msg.get_all(name)
        if values is not None:
            out["headers"][name] = [str(v) for v in values]
    for name in ("From", "To", "Cc"):
        header = msg[name]
        if header is not None:
            out["addresses"][name] = [[a.display_name, a.addr_spec] for a in header.addresses]
    for part in msg.walk():
        out["defects"] += [type(d).__name__ for d in part.defects]
    body = msg.get_body(preferencelist=("plain",))
    out["body"] = body.get_content() if body is not None else None
    for part in msg.iter_attachments():
        out["attachments"].append({"filename": part.get_filename(),
                                   "type": part.get_content_type(),
                                   "hex": part.get_payload(decode=True).hex()})
    print(json.dumps(out))
except Exception as e:
    print("parse error:", repr(e), file=sys.stderr)
    sys.exit(1)
