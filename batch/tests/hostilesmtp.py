# A mail server on 127.0.0.1 that answers without end, for the batch program's tests: prints
# "PORT <n>" once it listens and serves until its standard input closes.
#
#   hostilesmtp.py endless-ehlo   greets, then answers EHLO with "250-" lines that never end
#   hostilesmtp.py no-line-end    sends a greeting that never ends its line
#   hostilesmtp.py greet-flood    greets, then sends whole replies nobody asked for, without end
import asyncio
import sys

MODE = sys.argv[1]
LINE = b"250-" + b"x" * 60 + b"\r\n"


async def flood(writer, chunk):
    block = chunk * (65536 // len(chunk))
    while True:
        writer.write(block)
        await writer.drain()


async def serve(reader, writer):
    try:
        if MODE == "no-line-end":
            writer.write(b"220 ")
            await flood(writer, b"x")
        writer.write(b"220 hostile.example.com ESMTP\r\n")
        await writer.drain()
        if MODE == "greet-flood":
            await flood(writer, b"250 OK\r\n")
        while True:
            line = await reader.readline()
            if not line:
                return
            if line.upper().startswith(b"EHLO"):
                await flood(writer, LINE)
            writer.write(b"250 OK\r\n")
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    loop = asyncio.get_running_loop()
    await loop.run_in_executor(None, sys.stdin.read)
    server.close()


asyncio.run(main())
