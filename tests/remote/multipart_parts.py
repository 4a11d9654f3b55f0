"""Reads one multipart/form-data request (Content-Type header value as argv[1], body on stdin) with the
standard library's MIME parser and prints its parts as JSON: name, filename, content type, payload."""
import json
import sys
from email import policy
from email.parser import BytesParser

content_type = sys.argv[1]
body = sys.stdin.buffer.read()
message = BytesParser(policy=policy.HTTP).parsebytes(
    b"Content-Type: " + content_type.encode("ascii") + b"\r\n\r\n" + body)
if not message.is_multipart():
    sys.exit("not multipart")
defects = [str(d) for d in message.defects]
parts = []
for part in message.iter_parts():
    parts.append({
        "name": part.get_param("name", header="content-disposition"),
        "filename": part.get_filename(),
        "contentType": part.get_content_type(),
        "payload": part.get_payload(decode=True).decode("utf-8"),
        "defects": [str(d) for d in part.defects],
    })
print(json.dumps({"parts": parts, "defects": defects}))
