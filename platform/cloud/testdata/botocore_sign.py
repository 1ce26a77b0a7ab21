#!/usr/bin/python3
"""Signs requests with botocore's S3 signer at a fixed instant.

Input (argv[1]): a JSON list of requests {method, scheme, host, path (decoded),
query [[name, value]], headers [[name, value]], body_file, access_key,
secret_key, token, region, unix_time}. Output: a JSON list of the headers
botocore adds.
"""
import datetime
import json
import sys
from unittest import mock

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.config import Config
from botocore.credentials import Credentials
from botocore.utils import percent_encode


def sign(row):
    body = b""
    if row.get("body_file"):
        with open(row["body_file"], "rb") as f:
            body = f.read()
    url = row["scheme"] + "://" + row["host"] + percent_encode(row["path"], safe="/~")
    request = AWSRequest(method=row["method"], url=url, data=body,
                         headers=dict(row["headers"]), params=[tuple(p) for p in row["query"]])
    request.context["client_config"] = Config(s3={"payload_signing_enabled": True})
    credentials = Credentials(row["access_key"], row["secret_key"], row["token"] or None)
    auth = S3SigV4Auth(credentials, "s3", row["region"])
    instant = datetime.datetime.utcfromtimestamp(row["unix_time"])
    with mock.patch("botocore.auth.datetime") as fake:
        fake.datetime.utcnow.return_value = instant
        auth.add_auth(request)
    headers = request.headers
    return {
        "authorization": headers.get("Authorization", ""),
        "amz_date": headers.get("X-Amz-Date", ""),
        "content_sha256": headers.get("X-Amz-Content-SHA256", ""),
        "security_token": headers.get("X-Amz-Security-Token", ""),
    }


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        rows = json.load(f)
    print(json.dumps([sign(row) for row in rows]))


if __name__ == "__main__":
    main()
